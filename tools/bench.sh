#!/usr/bin/env bash
# Builds the default preset's benchmarks and driver libraries, runs every
# benchmark, and prints one table: metric, driver, reference, ratio, goal, met?
# The benchmarks are no part of the test suite.
#   tools/bench.sh              the default preset's build (build/)
#   tools/bench.sh BUILD_DIR    a build directory configured with KBD_BENCH=ON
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

# >>> arm: the driver libraries for the handheld's processor, in ARM and in
# Thumb code, each at -Os and at -O2, for their sizes beside the x86-64 ones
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
# <<< arm

echo
python3 bench/report.py --results "$results" --build "$build" --source . \
  --arm-builds "$arm_builds"
