#!/usr/bin/env bash
# Builds the default preset's benchmarks and driver libraries, runs every
# benchmark, and prints one table: metric, driver, reference, ratio, goal, met?
# The benchmarks are no part of the test suite.
#   tools/bench.sh              the default preset's build (build/)
#   tools/bench.sh BUILD_DIR    a build directory configured with KBD_BENCH=ON
# It also builds the fuzz preset and times both fuzzers (KBD_BENCH_FUZZ_SECONDS
# each, default 20; 0 leaves them out), best of KBD_BENCH_FUZZ_ROUNDS (3), and
# ends with the device-arm DLLs' sizes and stack depths (bench/dll_figures.py).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
targets=(bench_typing bench_realtime bench_simulation kbdsim kbdnordic kbdbrazil kbdlatam)
if (($#)); then
  build=$1
  cmake --build "$build" -j2 --target "${targets[@]}"
else
  build=build
  cmake --preset default -DKBD_BENCH=ON >/dev/null
  cmake --build --preset default -j2 --target "${targets[@]}"
fi

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
for bench in typing realtime simulation; do
  echo "=== $bench"
  extra=()
  # Repetitions steady the typing figures on a shared machine; the others
  # fix their own sample counts.
  [ "$bench" = typing ] && extra=(--benchmark_repetitions=5)
  "$build/bin/bench_$bench" "${extra[@]}" --benchmark_out="$results/$bench.json" \
    --benchmark_out_format=json
done

# The two fuzzers' speed, one after the other so that neither takes the
# other's core: inputs per second over a bounded run on a fresh copy of the
# seed corpus, as tools/fuzz.sh runs them. A shared machine's speed drifts by
# a third from one minute to the next, so the two take turns for
# KBD_BENCH_FUZZ_ROUNDS rounds (default 3) and each keeps its best run.
# KBD_BENCH_FUZZ_SECONDS=0 leaves them out.
fuzz_seconds=${KBD_BENCH_FUZZ_SECONDS:-20}
fuzz_rounds=${KBD_BENCH_FUZZ_ROUNDS:-3}
if ((fuzz_seconds > 0)); then
  echo "=== fuzz"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j2 --target exports_fuzzer handheld_fuzzer
  declare -A best=([exports]=0 [handheld]=0)
  for ((round = 1; round <= fuzz_rounds; round++)); do
    for target in exports handheld; do
      rm -rf "$results/corpus-$target"
      cp -r "fuzz/corpus/$target" "$results/corpus-$target"
      build-fuzz/bin/${target}_fuzzer -max_total_time="$fuzz_seconds" -timeout=10 -max_len=1024 \
        -print_final_stats=1 "$results/corpus-$target" >"$results/fuzz-$target.log" 2>&1
      rate=$(grep -m1 -o 'stat::average_exec_per_sec: *[0-9]*' "$results/fuzz-$target.log" |
        grep -o '[0-9]*$' || echo 0)
      echo "round $round, $target: $rate inputs/s"
      if ((rate > best[$target])); then
        best[$target]=$rate
      fi
    done
  done
  rates=("\"exports\": ${best[exports]}" "\"handheld\": ${best[handheld]}")
  (IFS=,; echo "{${rates[*]}}") >"$results/fuzz.json"
fi

# The driver libraries for the handheld's processor, in ARM and in
# Thumb code, each at -Os and at -O2, for their sizes beside the x86-64 ones
# (what libgcc links in is counted apart: on the handheld the core library
# supplies it)
arm_builds=build-arm-size
for mode in arm thumb; do
  for opt in Os O2; do
    echo "=== $mode -$opt"
    dir=$arm_builds/$mode-$opt
    cmake -S . -B "$dir" -G Ninja --toolchain cmake/arm-linux-gnueabi.cmake \
      -DCMAKE_BUILD_TYPE=Release -DKBD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="-march=armv5te -mfloat-abi=soft -m$mode" \
      -DCMAKE_CXX_FLAGS_RELEASE="-$opt -DNDEBUG" >/dev/null
    cmake --build "$dir" -j2 --target kbdnordic kbdbrazil kbdlatam
  done
done

echo
python3 bench/report.py --results "$results" --build "$build" --source . \
  --arm-builds "$arm_builds"

# The DLLs for the handheld's ARM core as they ship (the device-arm preset):
# their sizes against the goal, and the deepest stack of each export and of
# the interrupt thread.
echo
echo "=== device-arm"
cmake --preset device-arm >/dev/null
cmake --build --preset device-arm -j2 --target kbdnordic kbdbrazil kbdlatam >/dev/null
/usr/bin/python3 bench/dll_figures.py --objdump arm-linux-gnueabi-objdump --bin build-device-arm/bin

# The scenarios on the shipped bytes: the arm preset's kbdsim under qemu-arm,
# each scenario on the ARM DLL of its layout beside the ARM Linux library.
echo
echo "=== arm"
cmake --preset arm >/dev/null
cmake --build --preset arm -j2 --target kbdsim kbdnordic kbdbrazil kbdlatam >/dev/null
python3 bench/dll_scenario_times.py --kbdsim "cmake/qemu-arm.sh build-arm/bin/kbdsim" \
  --dlls build-device-arm/bin --source .
