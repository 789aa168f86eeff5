#!/usr/bin/env bash
# Speed of qor_replay on a one-hour recording (108,000 frames at 30 fps, five
# faces and five bodies in view): reading the JSON Lines, stabilising and
# writing the results, beside the library's own cost for the same frames;
# then a sweep of 100 combinations of settings over the same recording.
# Not part of the test run. Usage: bench/replay_speed.sh [path/to/qor_replay]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-}
if [ -z "$tool" ]; then
  for t in "$root/build/bench/tools/replay/qor_replay" "$root/build/default/tools/replay/qor_replay"; do
    [ -x "$t" ] && tool=$t && break
  done
fi
[ -n "$tool" ] || { echo "build qor_replay first (cmake --workflow --preset test)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
less_than() { awk "BEGIN { exit !($1 < $2) }"; }
echo "tool: $tool"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$tool" synth -o "$work/hour.jsonl" --people 5 --population 40 --frames 108000 --fps 30 \
  --miss-rate 0 --pause 0 --seed 1
echo "recording: $(du -m "$work/hour.jsonl" | cut -f1) MB of JSON Lines"

best=""
for run in 1 2 3 4 5; do
  start=$(now)
  "$tool" run "$work/hour.jsonl" -o "$work/results.jsonl" --quiet > "$work/summary.txt"
  took=$(calc "$(now) - $start")
  echo "run $run: read + stabilise + write: $took s"
  if [ -z "$best" ] || less_than "$took" "$best"; then best=$took; cp "$work/summary.txt" "$work/best.txt"; fi
done
echo "results: $(du -m "$work/results.jsonl" | cut -f1) MB of JSON Lines"
grep -E "faces per frame, mean|bodies per frame, mean" "$work/best.txt"
cost=$(grep "library cost per frame (us, mean)" "$work/best.txt" | awk '{print $NF}')
echo "best: $best s; the library's own cost in that run: $cost us per frame, $(calc "$cost * 108000 / 1000000") s for the 108,000 frames"

# The same with the boxes scored against the true ones synth wrote beside
# the scene (CLEAR-MOT, identity and HOTA figures), and the timeline page.
best=""
for run in 1 2 3; do
  start=$(now)
  "$tool" run "$work/hour.jsonl" --gt "$work/hour.gt.txt" -o "$work/results.jsonl" --quiet > /dev/null
  took=$(calc "$(now) - $start")
  if [ -z "$best" ] || less_than "$took" "$best"; then best=$took; fi
done
echo "read + stabilise + write + score against the ground truth: $best s best of three"
start=$(now)
"$tool" run "$work/hour.jsonl" --html "$work/hour.html" --quiet > /dev/null
echo "the timeline page: $(calc "$(now) - $start") s, $(du -k "$work/hour.html" | cut -f1) kB"

retry=0,1,2,3,4,5,7,10,15,20
steady=0,0:5,5:10,10:15,15:20,20:30,30:40,40:50,50:70,70:100,100
start=$(now)
"$tool" sweep "$work/hour.jsonl" --retry-count "$retry" --steadiness "$steady" --quiet > "$work/sweep.txt"
echo "sweep of $(($(wc -l < "$work/sweep.txt") - 4)) combinations over the same recording: $(calc "$(now) - $start") s"
