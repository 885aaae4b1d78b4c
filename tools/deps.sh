#!/usr/bin/env bash
# Installs from Debian's packages what is not there yet, for one of two uses:
#   tools/deps.sh        everything the builds, the tests, the benchmarks and
#                        the tools call (tools/test.sh), then fills the ARM
#                        sysroot
#   tools/deps.sh demo   only what the plain build of the driver libraries and
#                        kbdsim needs (tools/demo.sh)
# Every package a program or module comes from is named here; nothing is left
# to another package's recommendations.
set -euo pipefail
cd "$(dirname "$0")/.."
profile=${1:-all}
case $profile in
  all | demo) ;;
  *) echo "usage: tools/deps.sh [demo]" >&2; exit 2 ;;
esac

# The compiler and the build tools; kbdsim(1) is written by a Python script.
packages=(g++ cmake ninja-build python3)
# What the emulated handheld and kbdsim link: Boost.Context (task switches),
# CLI11 (the command line) and GNU readline (the live session).
packages+=(libboost-context-dev libcli11-dev libreadline-dev)

if [ "$profile" = all ]; then
  # The unit tests and the benchmarks, with libxkbcommon to compare typing
  # speed with (found through pkg-config, with its keymaps from xkb-data).
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev libxkbcommon-dev xkb-data pkg-config)
  # nm (the libraries' import and export checks), readelf (the installed
  # tree's check), size (the benchmarks' report).
  packages+=(binutils)
  # The Clang build and the fuzzers (libFuzzer and the sanitizers' run time),
  # and the style tests' clang-format and clang-tidy.
  packages+=(clang libclang-rt-14-dev clang-format clang-tidy)
  # The trace's schema is checked with Debian's validator, which /usr/bin/python3 runs.
  packages+=(python3-jsonschema)
  # The charts are rendered as the README shows them, with rsvg-convert.
  packages+=(librsvg2-bin)
  # The cross compiler that builds the device's driver DLLs, with the
  # dlltool and objdump its build and table checks run.
  packages+=(g++-mingw-w64-i686-win32 binutils-mingw-w64-i686)
  # The cross compiler for the handheld's processor with its binutils, and
  # the user-mode emulator (qemu-arm) that runs its tests.
  packages+=(g++-arm-linux-gnueabi binutils-arm-linux-gnueabi qemu-user)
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

# The ARM build's own libraries, in a build-local sysroot.
if [ "$profile" = all ]; then
  bash tools/arm-sysroot.sh
fi
