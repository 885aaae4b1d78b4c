#!/usr/bin/env bash
# Installs from Debian's packages what is not there yet, for one of three uses:
#   tools/deps.sh             everything the builds, the tests, the benchmarks
#                             and the tools call (tools/test.sh), then fills
#                             the ARM sysroot and installs the npm packages
#   tools/deps.sh demo        only what the plain build of the driver libraries
#                             and kbdsim needs (tools/demo.sh)
#   tools/deps.sh playground  only what the WebAssembly build of the
#                             playground needs (tools/playground.sh)
# Every package a program or module comes from is named here; nothing is left
# to another package's recommendations.
set -euo pipefail
cd "$(dirname "$0")/.."
profile=${1:-all}
case $profile in
  all | demo | playground) ;;
  *) echo "usage: tools/deps.sh [demo | playground]" >&2; exit 2 ;;
esac

# The build tools; kbdsim(1) is written by a Python script, the playground's
# page list by CMake.
packages=(cmake ninja-build python3)
if [ "$profile" != playground ]; then
  # The compiler, and what the emulated handheld and kbdsim link:
  # Boost.Context (task switches), CLI11 (the command line) and GNU readline
  # (the live session).
  packages+=(g++ libboost-context-dev libcli11-dev libreadline-dev)
fi
if [ "$profile" != demo ]; then
  # The playground: Debian's emscripten (with its clang, lld, binaryen and
  # acorn) builds the WebAssembly modules, and Node runs its tools and the
  # modules' tests. A Node that came with its own npm keeps it.
  packages+=(emscripten nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

if [ "$profile" = all ]; then
  # The unit tests and the benchmarks, with libxkbcommon to compare typing
  # speed with (found through pkg-config, with its keymaps from xkb-data).
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev libxkbcommon-dev xkb-data pkg-config)
  # nm (the libraries' import and export checks), readelf (the installed
  # tree's check), size (the benchmarks' report).
  packages+=(binutils)
  # The Clang build and the fuzzers (libFuzzer and the sanitizers' run time).
  packages+=(clang libclang-rt-14-dev)
  # The trace's schema is checked with Debian's validator, which /usr/bin/python3 runs.
  packages+=(python3-jsonschema)
  # The charts are rendered as the README shows them, with rsvg-convert.
  packages+=(librsvg2-bin)
  # The cross compiler that builds the device's driver DLLs, with the
  # dlltool and objdump its build and table checks run.
  packages+=(g++-mingw-w64-i686-win32 binutils-mingw-w64-i686)
  # The cross compiler for the handheld's processor with its binutils, and
  # the user-mode emulator (qemu-arm) that runs its tests and, with -cpu
  # sa1110, the ARM DLLs' cases on an ARMv4 core.
  packages+=(g++-arm-linux-gnueabi binutils-arm-linux-gnueabi qemu-user)
  # The DLLs' tables are read with pefile; the x86 DLLs' cases run in a
  # 32-bit x86 process, built with -m32 (g++-12-multilib: gcc-multilib would
  # remove the ARM cross compilers).
  packages+=(python3-pefile g++-12-multilib)
  # The browser that the playground's test drives.
  packages+=(chromium)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  # dpkg's sync after each file is most of an installation's time on a new
  # machine; an installation cut short is simply run again.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o Dpkg::Options::=--force-unsafe-io "${missing[@]}" >/dev/null
fi

# The ARM build's own libraries, in a build-local sysroot; the playground
# test's npm packages, as the lock file has them (playwright-core drives the
# Chromium above: it downloads no browser of its own).
if [ "$profile" = all ]; then
  bash tools/arm-sysroot.sh
  lock=tests/playground/package-lock.json
  installed=tests/playground/node_modules/.package-lock.json
  if [ ! -f "$installed" ] || [ "$lock" -nt "$installed" ]; then
    echo "installing the npm packages of tests/playground"
    (cd tests/playground && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
