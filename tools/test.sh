#!/usr/bin/env bash
# Builds and runs the whole test suite: the plain build, then again under
# AddressSanitizer with UndefinedBehaviorSanitizer, and under ThreadSanitizer.
# KBD_TEST_PRESETS="default" runs only the plain build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
presets=${KBD_TEST_PRESETS:-"default asan tsan"}
for preset in $presets; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2
done
