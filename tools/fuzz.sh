#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for KBD_FUZZ_SECONDS (default 60)
# on a copy of its seed corpus in fuzz/corpus/, all at once: the exports, the
# handheld, and kbdsim's scenario language with its cost on long lines. New inputs go to
# the copy, never into the repository. Fails when a target crashes, hangs or
# breaks an invariant; the input that did it is left in build-fuzz/findings/
# and belongs in the seed corpus once the driver is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${KBD_FUZZ_SECONDS:-60}
targets=(exports handheld script)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/%/_fuzzer}"

runs=build-fuzz/runs
findings=build-fuzz/findings
rm -rf "$runs"
mkdir -p "$runs" "$findings"
pids=()
for target in "${targets[@]}"; do
  cp -r "fuzz/corpus/$target" "$runs/$target"
  build-fuzz/bin/${target}_fuzzer -max_total_time="$seconds" -timeout=10 -max_len=1024 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" "$runs/$target" \
    >"$runs/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs_done=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$runs/$target.log" | grep -o '[0-9]*$' || true)
    echo "fuzz $target: ${runs_done:-?} inputs in ${seconds}s, no failure"
  else
    echo "fuzz $target: FAILED, input kept in $findings/"
    tail -n 40 "$runs/$target.log"
    status=1
  fi
done
exit $status
