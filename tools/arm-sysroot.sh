#!/usr/bin/env bash
# Fills build-arm-sysroot/ with what the ARM build (preset arm) needs beside
# the cross toolchain's own libraries: GoogleTest built for ARM from the
# sources libgtest-dev ships, GNU readline, terminfo and Boost.Context as
# Debian's armel static libraries (with Boost's headers), and CLI11's headers. Debian's armel -dev packages cannot
# be installed beside the host's, so they are only downloaded, through a
# private apt state that leaves the machine's package set alone, and
# unpacked. Does nothing when the sysroot is complete.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD/build-arm-sysroot
stamp=$root/complete
version=2
[ "$(cat "$stamp" 2>/dev/null)" = "$version" ] && exit 0

echo "filling $root"
rm -rf "$root"
mkdir -p "$root/apt/lists/partial" "$root/apt/cache/archives/partial" "$root/debs"

apt_arm=(-q -o APT::Architecture=armel -o APT::Architectures::=armel
         -o Dir::State::Lists="$root/apt/lists" -o Dir::Cache="$root/apt/cache"
         -o Dir::State::status=/dev/null -o APT::Sandbox::User="$(id -un)")
apt-get "${apt_arm[@]}" update >/dev/null
(cd "$root/debs" && apt-get "${apt_arm[@]}" download libreadline-dev libncurses-dev \
  libboost-context1.74-dev libboost1.74-dev >/dev/null)
for deb in "$root"/debs/*.deb; do
  dpkg -x "$deb" "$root"
done
# Only the static libraries are wanted: the shared ones' packages are not
# here, and a dangling .so link must not be found instead.
find "$root/usr/lib" -name '*.so' -delete

mkdir -p "$root/usr/include" "$root/usr/share/cmake"
cp -r /usr/include/CLI "$root/usr/include/"
cp -r /usr/share/cmake/CLI11 "$root/usr/share/cmake/"

cmake -S /usr/src/googletest -B "$root/googletest-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/arm-linux-gnueabi.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$root/usr" >/dev/null
cmake --build "$root/googletest-build" -j2 >/dev/null
cmake --install "$root/googletest-build" >/dev/null
rm -rf "$root/googletest-build" "$root/apt" "$root/debs"
echo "$version" >"$stamp"
