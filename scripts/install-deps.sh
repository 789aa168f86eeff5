#!/bin/sh
# Installs, from Debian's archive, whatever the builds and tests of this
# project need and the machine lacks: compilers and build tools, GoogleTest,
# Google Benchmark, the 32-bit ARM cross compiler with qemu, clang for the
# fuzz target, the two header-only libraries of qor_replay and Python 3 for
# its second scorer. Does nothing when all of it is there. Needs root (or
# sudo) only when something is missing.
set -e

need=""
want_cmd() { command -v "$1" >/dev/null 2>&1 || need="$need $2"; }
want_pkg() { dpkg -s "$1" >/dev/null 2>&1 || need="$need $1"; }

want_cmd g++ g++
want_cmd cmake cmake
want_cmd ninja ninja-build
want_cmd pkg-config pkg-config
want_cmd arm-linux-gnueabihf-g++ g++-arm-linux-gnueabihf
want_cmd qemu-arm qemu-user
want_cmd clang++ clang
want_cmd python3 python3
[ -d /usr/src/googletest ] || need="$need googletest"
want_pkg libgtest-dev
want_pkg libbenchmark-dev
# The sanitizer and fuzzer runtime of the installed clang (of Debian's default
# clang when it is still to be installed).
clang_major=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p')
clang_rt=libclang-rt-dev
[ -n "$clang_major" ] && clang_rt=libclang-rt-$clang_major-dev
want_pkg "$clang_rt"
want_pkg nlohmann-json3-dev
want_pkg libcli11-dev

[ -z "$need" ] && exit 0

echo "== installing$need" >&2
as_root=""
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null 2>&1 || {
    echo "== missing$need: not root and no sudo, so they cannot be installed here;" >&2
    echo "   install them (apt-get install$need) or run this as root" >&2
    exit 1
  }
  as_root="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# shellcheck disable=SC2086  # the package names are words
$as_root apt-get update -qq && $as_root apt-get install -y -qq $need >/dev/null
