#!/usr/bin/env bash
# Builds and runs the whole test suite: the plain build, then again under
# AddressSanitizer with UndefinedBehaviorSanitizer, and under ThreadSanitizer;
# then the bounded fuzz runs (tools/fuzz.sh).
# KBD_TEST_PRESETS="default" runs only the plain build; KBD_FUZZ_SECONDS=0
# leaves the fuzz runs out.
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
if [ "${KBD_FUZZ_SECONDS:-60}" != 0 ]; then
  echo "=== fuzz"
  bash tools/fuzz.sh
fi
