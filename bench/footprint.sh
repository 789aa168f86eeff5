#!/bin/sh
# The library's footprint on the 32-bit ARM target (Debian's
# arm-linux-gnueabihf gcc, -O2 as the armhf preset): code (.text) per module
# and in total, data and bss, the deepest stack of every public call
# (bench/stack_usage.sh) and the heap each handle holds (qor_count --heap,
# under qemu-arm).
#
#   bench/footprint.sh [--write] [build dir]   (default: build/count-armhf)
#
# Without --write it compares with bench/footprint.txt and fails when the
# code has grown by more than 10 % over the file's total, when a public call
# needs more than 1,024 bytes of stack or when the library has data or bss;
# --write records the new figures in the file instead.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "$HERE/.." && pwd)
WRITE=0
if [ "${1:-}" = "--write" ]; then
  WRITE=1
  shift
fi
BUILD=${1:-build/count-armhf}
FILE=$HERE/footprint.txt
STACK_LIMIT=1024
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

cmake -S "$SRC" -B "$BUILD" -G Ninja --toolchain "$SRC/cmake/toolchains/armhf.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_WERROR=ON -DQOR_BUILD_TESTS=OFF \
  -DQOR_BUILD_REGISTER=OFF -DQOR_BUILD_REPLAY=OFF -DQOR_BUILD_BENCH=ON \
  -DQOR_BENCH_COUNT_ONLY=ON -DQOR_STACK_USAGE=ON >"$TMP/log" 2>&1 || { cat "$TMP/log" >&2; exit 1; }
cmake --build "$BUILD" --target qor_count >"$TMP/log" 2>&1 || { cat "$TMP/log" >&2; exit 1; }

{
  echo "# libqor on 32-bit ARM hard-float ($(arm-linux-gnueabihf-gcc -dumpfullversion), -O2): bench/footprint.sh"
  echo "# code: bytes of .text per module; data and bss: bytes"
  for m in core tracking property recognition; do
    for o in "$BUILD"/libqor/$m/CMakeFiles/*.dir/*.o; do arm-linux-gnueabihf-size -A "$o"; done |
      awk -v m="$m" '$1 ~ /^\.text/ { t += $2 } $1 ~ /^\.data/ { d += $2 } $1 ~ /^\.bss/ { b += $2 }
                     END { printf "code %s %d\ndata %s %d\nbss %s %d\n", m, t, m, d, m, b }'
  done | awk '{ print } $1 == "code" { t += $3 } END { printf "code total %d\n", t }' |
    grep -v -E '^(data|bss) [a-z]+ 0$'
  echo "# stack: deepest bytes of each public call (library calls count 0)"
  bench_stack=$("$HERE/stack_usage.sh" "$BUILD") || { echo "$bench_stack" >&2; exit 1; }
  echo "$bench_stack" | awk '$1 ~ /^[0-9]+$/ { printf "stack %s %d\n", $2, $1 }'
  echo "# heap: bytes and blocks held per handle, every flag on, capacity 35"
  qemu-arm "$BUILD/bench/qor_count" --heap | awk '{ printf "heap %s %d %d\n", $1, $2, $3 }'
} >"$TMP/now"

if [ $WRITE -eq 1 ]; then
  cp "$TMP/now" "$FILE"
  cat "$FILE"
  exit 0
fi
status=0
was=$(awk '$1 == "code" && $2 == "total" { print $3 }' "$FILE")
now=$(awk '$1 == "code" && $2 == "total" { print $3 }' "$TMP/now")
echo "code: $now bytes (bench/footprint.txt: $was)"
if [ $((now * 10)) -gt $((was * 11)) ]; then
  echo "FAILED: the code grew by more than 10 % over bench/footprint.txt"
  status=1
fi
deepest=$(awk '$1 == "stack" { if ($3 > d) { d = $3; f = $2 } } END { print d, f }' "$TMP/now")
echo "deepest stack: ${deepest%% *} bytes (${deepest#* })"
if [ "${deepest%% *}" -gt $STACK_LIMIT ]; then
  echo "FAILED: a public call needs more than $STACK_LIMIT bytes of stack"
  status=1
fi
if grep -q -E '^(data|bss) ' "$TMP/now"; then
  echo "FAILED: the library has data or bss:"
  grep -E '^(data|bss) ' "$TMP/now"
  status=1
fi
if ! diff -u "$FILE" "$TMP/now" >"$TMP/diff"; then
  echo "(bench/footprint.txt differs; bench/footprint.sh --write records the new figures)"
  cat "$TMP/diff"
fi
exit $status
