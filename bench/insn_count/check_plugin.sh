#!/bin/sh
# Checks the instruction-count plugin on a program of known length: the loop
# of known_loop.S, built for two loop counts, must count exactly 2 N + 4.
#
#   check_plugin.sh <plugin> <source dir>
#
# Exits 77 (skipped) without the ARM cross compiler or qemu-arm.
set -eu
PLUGIN=$1
SRC=$2
CC=${QOR_ARM_CC:-arm-linux-gnueabihf-gcc}
for tool in "$CC" qemu-arm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
status=0
for n in 1 1000 123457; do
  "$CC" -nostdlib -static -DLOOPS=$n -o "$TMP/loop" "$SRC/known_loop.S"
  qemu-arm -plugin "$PLUGIN,out=$TMP/counts" "$TMP/loop"
  got=$(sed -n 's/^total //p' "$TMP/counts")
  want=$((2 * n + 4))
  if [ "$got" = "$want" ]; then
    echo "N=$n: $got instructions, as expected"
  else
    echo "N=$n: counted '$got' instructions, expected $want"
    status=1
  fi
done
exit $status
