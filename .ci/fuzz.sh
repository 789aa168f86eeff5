#!/usr/bin/env bash
# Bounded fuzz run: builds the five fuzz targets (the public pipeline, the
# API of each module and qor_replay's recording readers) in the fuzz preset
# (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# them side by side for about a minute,
# each from a scratch copy of its seeds in fuzz/corpus/<target>, so no new
# corpus file lands in the repository. Exits non-zero when the build fails or
# a target finds a crash or a broken property; the input is kept under
# build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${QOR_FUZZ_SECONDS:-60}"
targets=(pipeline tracking property recognition readers)
cmake --preset fuzz --fresh >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/qor_fuzz_}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p build/fuzz/artifacts
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  cp fuzz/corpus/"$t"/* "$work/$t/"
  build/fuzz/fuzz/qor_fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/"$t"- "$work/$t" \
    >"$work/$t.log" 2>&1 &
  pids+=($!)
done

failed=()
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "== qor_fuzz_$t: $(grep -E '^#[0-9]+.*DONE' "$work/$t.log" | tail -1)"
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$work/$t.log" | sed 's/^/   /'
  else
    echo "== qor_fuzz_$t FAILED"
    tail -40 "$work/$t.log"
    failed+=("$t")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "== fuzzing failed: ${failed[*]}"; exit 1; }
