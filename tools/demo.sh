#!/usr/bin/env bash
# Builds the driver libraries and kbdsim alone (no tests, no benchmarks: the
# demo preset, in the plain build's folder), then types a demo scenario on the
# Nordic layout. tools/test.sh builds the rest in the same folder afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh demo
cmake --preset demo >/dev/null
cmake --build --preset demo
exec build/bin/kbdsim --layout nordic "${1:-examples/dead_keys.kbd}"
