#!/bin/sh
# Instructions per frame of the whole pipeline (every flag on, full 20-frame
# history), counted with callgrind, one line per stream of bench/qor_count.
#
#   bench/count_instructions.sh [build-dir]      (default: build/bench)
#
# Build first: cmake --preset bench && cmake --build --preset bench
# Each stream runs four times: SHORT and LONG frames, each with the library
# (run) and without it (build). The per-frame cost is
#   ((run LONG - run SHORT) - (build LONG - build SHORT)) / (LONG - SHORT),
# so creation, start-up and the cost of making the frames drop out. SHORT
# (default 40) must exceed the 20-frame history. QOR_COUNT_SHORT and
# QOR_COUNT_LONG change the lengths; QOR_COUNT_STREAMS picks streams by name.
# The last three columns are the inclusive costs of the three module steps
# per frame (QorTrExec, QorPeExec, QorFrExec).
set -eu

BUILD=${1:-build/bench}
BIN=$BUILD/bench/qor_count
SHORT=${QOR_COUNT_SHORT:-40}
LONG=${QOR_COUNT_LONG:-80}
if [ ! -x "$BIN" ]; then
  echo "no $BIN: cmake --preset bench && cmake --build --preset bench" >&2
  exit 1
fi
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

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
FRAMES=$((LONG - SHORT))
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
