#!/usr/bin/env bash
# Draws the chart of each layout into docs/chart-<layout>.svg with `kbdsim chart`,
# from the driver libraries as built. KBDSIM=path/to/kbdsim uses that build
# instead of building the default preset first.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${KBDSIM:-}" ]; then
  bash tools/deps.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target kbdsim
  KBDSIM=build/bin/kbdsim
fi
mkdir -p docs
for layout in nordic nordic-dk brazil latam; do
  "$KBDSIM" chart --layout "$layout" --out "docs/chart-$layout.svg"
  echo "docs/chart-$layout.svg"
done
