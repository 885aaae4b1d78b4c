#!/usr/bin/env bash
# The playground: builds what is missing of the WebAssembly modules and the
# page (the wasm preset, in build-wasm/), then serves them on this machine
# alone, prints the address and serves until stopped (Ctrl-C).
#   tools/playground.sh [PORT]    the port to listen on (default 8036)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh playground
[ -f build-wasm/build.ninja ] || cmake --preset wasm >/dev/null
cmake --build --preset wasm -j2 --target playground_page kbdsim-nordic kbdsim-brazil kbdsim-latam
exec node tools/playground_server.js build-wasm/playground "${1:-8036}"
