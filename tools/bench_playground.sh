#!/usr/bin/env bash
# The playground's figures, beside tools/bench.sh: builds the wasm preset,
# then in headless Chromium measures each layout module's size compressed,
# the time until the page is ready and the time per key event, and prints
# one table with the goals.
#   tools/bench_playground.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
[ -f build-wasm/build.ninja ] || cmake --preset wasm >/dev/null
cmake --build --preset wasm -j2 --target playground_page kbdsim-nordic kbdsim-brazil kbdsim-latam
node bench/playground.js --page build-wasm/playground
