#!/bin/sh
# Instructions per frame of the whole pipeline (every flag on, full 20-frame
# history), one line per stream of bench/qor_count.
#
#   bench/count_instructions.sh [build-dir]            x86-64, callgrind
#                                                      (default: build/bench)
#   bench/count_instructions.sh --target armhf [dir]   32-bit ARM, qemu-arm
#                                                      (default: build/count-armhf)
#
# Native: build first (cmake --preset bench && cmake --build --preset bench).
# The last three columns are the inclusive costs of the three module steps
# per frame (QorTrExec, QorPeExec, QorFrExec).
#
# armhf: the script cross-builds qor_count alone in the build directory
# (Release with debug information, -O2, as the armhf preset; statically
# linked) and counts it under qemu-arm with the plugin of bench/insn_count,
# which the native default preset builds (QOR_COUNT_PLUGIN names another).
# Its columns are self counts: the functions of each library module, then
# the helpers the library calls (division, memcpy/memmove, memset, sqrt). With
# QOR_COUNT_TOP=N it also lists the N costliest functions per stream.
#
# Each stream runs four times: SHORT and LONG frames, each with the library
# (run) and without it (build). The per-frame cost is
#   ((run LONG - run SHORT) - (build LONG - build SHORT)) / (LONG - SHORT),
# so creation, start-up and the cost of making the frames drop out. SHORT
# (default 40) must exceed the 20-frame history. QOR_COUNT_SHORT and
# QOR_COUNT_LONG change the lengths; QOR_COUNT_STREAMS picks streams by name.
set -eu

TARGET=native
if [ "${1:-}" = "--target" ]; then
  TARGET=${2:-}
  shift 2
fi
SHORT=${QOR_COUNT_SHORT:-40}
LONG=${QOR_COUNT_LONG:-80}
FRAMES=$((LONG - SHORT))
HERE=$(cd "$(dirname "$0")" && pwd)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# ---- x86-64 under callgrind --------------------------------------------------

native() {
  BUILD=${1:-build/bench}
  BIN=$BUILD/bench/qor_count
  if [ ! -x "$BIN" ]; then
    echo "no $BIN: cmake --preset bench && cmake --build --preset bench" >&2
    exit 1
  fi
  command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }

  # callgrind's total instruction count of one run; the profile stays in $TMP/$4.
  count() {
    valgrind --tool=callgrind --callgrind-out-file="$TMP/$4" "$BIN" "$1" "$2" "$3" \
      >/dev/null 2>"$TMP/log" || { cat "$TMP/log" >&2; exit 1; }
    sed -n 's/^summary: *//p; s/^totals: *//p' "$TMP/$4" | head -n 1 | awk '{print $1}'
  }

  # Inclusive instructions of function $2 in profile $1 (0 when never called).
  inclusive() {
    callgrind_annotate --inclusive=yes --threshold=100 "$TMP/$1" 2>/dev/null |
      awk -v f="$2" '$0 ~ ("[ :]" f "\\(") { gsub(",", "", $1); print $1; found = 1; exit }
                     END { if (!found) print 0 }'
  }

  STREAMS=${QOR_COUNT_STREAMS:-$("$BIN" --list | cut -f1)}
  printf '%-12s %-30s %12s %10s %10s %10s\n' stream description per-frame tracking property recognition
  for s in $STREAMS; do
    desc=$("$BIN" --list | awk -F '\t' -v s="$s" '$1 == s { print $2 }')
    rs=$(count "$s" "$SHORT" run rs)
    rl=$(count "$s" "$LONG" run rl)
    bs=$(count "$s" "$SHORT" build bs)
    bl=$(count "$s" "$LONG" build bl)
    per=$(( ((rl - rs) - (bl - bs)) / FRAMES ))
    modules=""
    for f in QorTrExec QorPeExec QorFrExec; do
      a=$(inclusive rs "$f")
      b=$(inclusive rl "$f")
      modules="$modules $(( (b - a) / FRAMES ))"
    done
    # shellcheck disable=SC2086
    printf '%-12s %-30s %12s %10s %10s %10s\n' "$s" "$desc" "$per" $modules
  done
}

# ---- 32-bit ARM under qemu-arm -----------------------------------------------

armhf() {
  BUILD=${1:-build/count-armhf}
  SRC=$(cd "$HERE/.." && pwd)
  PLUGIN=${QOR_COUNT_PLUGIN:-$SRC/build/default/bench/insn_count/libqor_insn_count.so}
  for tool in arm-linux-gnueabihf-g++ arm-linux-gnueabihf-nm qemu-arm; do
    command -v $tool >/dev/null || { echo "$tool is needed (scripts/install-deps.sh)" >&2; exit 1; }
  done
  if [ ! -f "$PLUGIN" ]; then
    echo "no $PLUGIN: cmake --preset default && cmake --build --preset default" >&2
    exit 1
  fi
  cmake -S "$SRC" -B "$BUILD" -G Ninja --toolchain "$SRC/cmake/toolchains/armhf.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_WERROR=ON -DQOR_BUILD_TESTS=OFF \
    -DQOR_BUILD_REGISTER=OFF -DQOR_BUILD_REPLAY=OFF -DQOR_BUILD_BENCH=ON \
    -DQOR_BENCH_COUNT_ONLY=ON -DQOR_STACK_USAGE=ON >"$TMP/log" 2>&1 || { cat "$TMP/log" >&2; exit 1; }
  cmake --build "$BUILD" --target qor_count >"$TMP/log" 2>&1 || { cat "$TMP/log" >&2; exit 1; }
  BIN=$BUILD/bench/qor_count
  arm-linux-gnueabihf-nm -n --defined-only "$BIN" >"$TMP/symbols"
  TOP=${QOR_COUNT_TOP:-0}

  # The groups of one run: "<group> <instructions>" lines in $TMP/$4.
  count() {
    qemu-arm -plugin "$PLUGIN,out=$TMP/blocks" "$BIN" "$1" "$2" "$3" >/dev/null
    awk -f "$HERE/arm_attribute.awk" -v top="$TOP" "$TMP/symbols" "$BIN.map" "$TMP/blocks" \
      >"$TMP/$4"
  }
  # Per frame of one group (or function, "fn NAME") over the four runs.
  per() {
    awk -v g="$1" -v frames="$FRAMES" '
      { key = $1 == "fn" ? "fn " $2 : $1; v = $NF }
      key == g { sum += (FILENAME ~ /rl$/ || FILENAME ~ /bs$/) ? v : -v }
      END { printf "%.0f\n", sum / frames }' "$TMP/rl" "$TMP/rs" "$TMP/bl" "$TMP/bs"
  }

  GROUPS="core tracking property recognition division memcpy memset sqrt"
  STREAMS=${QOR_COUNT_STREAMS:-$(qemu-arm "$BIN" --list | cut -f1)}
  printf '%-12s %-30s %10s |%9s %9s %9s %9s |%9s %9s %9s %9s\n' stream description \
    per-frame $GROUPS
  for s in $STREAMS; do
    desc=$(qemu-arm "$BIN" --list | awk -F '\t' -v s="$s" '$1 == s { print $2 }')
    count "$s" "$SHORT" run rs
    count "$s" "$LONG" run rl
    count "$s" "$SHORT" build bs
    count "$s" "$LONG" build bl
    line=$(printf '%-12s %-30s %10s |' "$s" "$desc" "$(per total)")
    i=0
    for g in $GROUPS; do
      i=$((i + 1))
      [ $i -eq 5 ] && line="$line |"
      line="$line$(printf ' %9s' "$(per "$g")")"
    done
    echo "$line"
    if [ "$TOP" -gt 0 ]; then
      for f in $(awk '$1 == "fn" { print $2 }' "$TMP/rl" | sort -u); do
        printf '    %10s  %s\n' "$(per "fn $f")" "$f"
      done | sort -n -r | head -n "$TOP" | arm-linux-gnueabihf-c++filt
    fi
  done
}

case $TARGET in
  native) native "$@" ;;
  armhf) armhf "$@" ;;
  *) echo "usage: $0 [--target armhf] [build-dir]" >&2; exit 2 ;;
esac
