#!/usr/bin/env bash
# Builds and runs the whole test suite: the plain build, then again under
# AddressSanitizer with UndefinedBehaviorSanitizer, and under ThreadSanitizer;
# the device's DLLs, for the x86 stand-in and for the handheld's ARM core,
# checked and loaded; then the 32-bit ARM build under qemu-arm; then the
# playground's WebAssembly build with its tests under Node and in Chromium;
# then the bounded fuzz runs (tools/fuzz.sh).
# KBD_TEST_PRESETS="default" runs only the plain build; KBD_FUZZ_SECONDS=0
# leaves the fuzz runs out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
presets=${KBD_TEST_PRESETS:-"default asan tsan"}
# The device DLLs: built, checked, and loaded and called by the project's
# PE loader (x86 as a 32-bit process, ARM under qemu-arm).
[ -n "${KBD_TEST_PRESETS:-}" ] || presets="$presets windows device-arm"
# The ARM suite and the playground's, after the plain build whose kbdsim
# they compare traces with.
[ -n "${KBD_TEST_PRESETS:-}" ] || presets+=" arm wasm"
passed=0
failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for preset in $presets; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  status=0
  ctest --preset "$preset" -j2 | tee "$log" || status=$?
  summary=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$summary" ]; then
    read -r bad _ _ _ _ total <<<"$summary"
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  fi
  if [ "$status" != 0 ]; then
    echo "$passed passed, $failed failed"
    exit "$status"
  fi
done
if [ "${KBD_FUZZ_SECONDS:-60}" != 0 ]; then
  echo "=== fuzz"
  bash tools/fuzz.sh
fi
echo "$passed passed, $failed failed"
