#!/usr/bin/env bash
# Builds the drivers and kbdsim, then types a demo scenario on the Nordic layout.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/bin/kbdsim --layout nordic "${1:-examples/dead_keys.kbd}"
