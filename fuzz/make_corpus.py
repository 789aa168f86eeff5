#!/usr/bin/env python3
"""Writes the seed corpus of qor_fuzz into fuzz/corpus/ (or the directory
given). Each seed follows the input layout that qor_fuzz.cpp reads: eleven
flag bytes, a setting count with the settings, then operations."""
import os
import struct
import sys

ON, OFF, TWO, MINUS_ONE = 1, 5, 6, 7          # flag bytes: 1, 0, 2, -1
NEW_FRAME, CLEAR, SETTING, EXECUTE, NULLS, JITTER = 0, 11, 12, 13, 14, 15
FRONTAL, AWAY = 41, 40                        # direction bytes: qualifies / not
NOT_RECOGNISED = 230                          # user byte giving -127


def flags(*values):
    assert len(values) == 11
    return bytes(values)


def value_in(offset):                          # a value lo + offset
    return bytes([0]) + struct.pack('<H', offset)


def value_below(by=0):
    return bytes([5, by])


def value_above(by=0):
    return bytes([6, by])


def value_raw(v):
    return bytes([7]) + struct.pack('<i', v)


def face(x, y, size=10, conf=200, direction=FRONTAL, prop=30, user=13, bad=0):
    return bytes([x, y, size, conf, direction, prop, user, bad])


def body(x, y, size=10, conf=220):
    return bytes([x, y, size, conf])


def frame(faces, bodies):
    return bytes([NEW_FRAME, len(faces), len(bodies)]) + b''.join(faces) + b''.join(bodies)


def jitter(objects, step=5):
    return bytes([JITTER]) + bytes([step]) * (2 * objects)


def seeds():
    every = flags(*[ON] * 11)
    scene = [face(10, 10), face(60, 12, user=21), face(120, 40, direction=AWAY)]
    yield 'scene_all_flags', (every + bytes([0]) + frame(scene, [body(30, 90)]) +
                              jitter(4, 6) * 12 + bytes([CLEAR, EXECUTE]) + jitter(4, 2) * 8)

    tracking = flags(OFF, OFF, ON, ON, OFF, TWO, MINUS_ONE, OFF, OFF, OFF, OFF)
    full = [face(i * 7, i * 5, size=i) for i in range(35)]
    bodies = [body(i * 7, 200 - i * 5, size=i) for i in range(35)]
    yield 'full_frames_tracking_only', (tracking + bytes([0]) + frame(full, bodies) +
                                        jitter(70, 8) * 4 + frame(full[:20], bodies[:3]) +
                                        jitter(23, 4) * 5)

    settings = (bytes([8]) +
                bytes([0]) + value_in(300) +                     # retry 300
                bytes([0]) + value_above() +                     # retry 301
                bytes([1]) + value_in(50) + value_above() +      # steadiness 50, 101
                bytes([2]) + value_below() +                     # threshold -1
                bytes([3]) + value_in(0) + value_in(180) + value_in(90) + value_in(90) +
                bytes([0]) +                                     # window -90..90, 0..0
                bytes([4]) + value_below() +                     # frame count 0
                bytes([7]) + value_in(0) +                       # recognition count 0
                bytes([8]) + value_raw(-2147483648))             # ratio INT32_MIN
    yield 'settings_bounds', (every + settings + frame(scene, []) + jitter(3) * 3 +
                              bytes([SETTING, 6]) + value_in(75) + value_in(90) +
                              value_in(60) + value_in(120) + bytes([1]) + jitter(3) * 3)

    invalid = [face(1, 1), face(2, 2, bad=240 + 7), face(3, 3, bad=240 + 14)]
    yield 'invalid_frames', (every + bytes([0]) + frame(scene, []) + frame(invalid, []) +
                             bytes([EXECUTE]) + frame([], [body(5, 5, conf=252)]) +
                             bytes([NEW_FRAME, 244, 0]) + jitter(3))

    # Some groups on, the others off in each of the three ways.
    mixed = flags(TWO, MINUS_ONE, ON, OFF, OFF, ON, OFF, ON, TWO, OFF, MINUS_ONE)
    yield 'null_arguments', (mixed + bytes([0]) + bytes([NULLS]) + frame(scene[:2], [body(9, 9)]) +
                             bytes([NULLS]) + jitter(3) + bytes([CLEAR, NULLS, EXECUTE]))

    some = flags(OFF, OFF, OFF, OFF, ON, OFF, ON, MINUS_ONE, OFF, TWO, ON)
    yield 'some_properties', (some + bytes([0]) + frame(scene, [body(3, 3)]) + jitter(3) * 7 +
                              bytes([CLEAR]) + jitter(3) * 2)

    leaving = [face(10, 10, user=NOT_RECOGNISED, prop=250), face(60, 12)]
    yield 'lost_and_new', (every + bytes([1, 0]) + value_in(0) +   # retry count 0
                           frame(scene, [body(1, 1)]) + jitter(4) * 6 +
                           frame(leaving, []) + jitter(2) * 2 +
                           frame([face(200, 200, user=210)], []) + jitter(1) * 6)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus')
    os.makedirs(out, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
