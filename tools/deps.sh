#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need, from Debian's
# packages, when it is not there yet.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(cmake ninja-build g++ clang libclang-rt-14-dev python3 libgtest-dev libgmock-dev
          libbenchmark-dev libcli11-dev libreadline-dev libxkbcommon-dev xkb-data binutils
          libboost-context-dev)
# The cross compiler that builds the device's driver DLLs.
packages+=(g++-mingw-w64-i686)
# The trace's schema is checked with Debian's validator, which /usr/bin/python3 runs.
packages+=(python3-jsonschema)
# The cross compiler for the handheld's processor, and the user-mode emulator that runs its tests.
packages+=(g++-arm-linux-gnueabi qemu-user)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The ARM build's own libraries, in a build-local sysroot.
bash tools/arm-sysroot.sh
