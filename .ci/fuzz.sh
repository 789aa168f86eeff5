#!/usr/bin/env bash
# Bounded fuzz run: builds qor_fuzz in the fuzz preset (clang, libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) and fuzzes the public API for
# about a minute from a scratch copy of the seed corpus, so no new corpus file
# lands in the repository. Exits non-zero when the build fails or the fuzzer
# finds a crash; the crashing input is kept under build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${QOR_FUZZ_SECONDS:-60}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target qor_fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" build/fuzz/artifacts
cp fuzz/corpus/* "$work/corpus/"

build/fuzz/fuzz/qor_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/ "$work/corpus"
