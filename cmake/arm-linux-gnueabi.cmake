# The handheld's processor as near as Debian gets: 32-bit little-endian ARM,
# ARMv5TE, soft float (armel). Everything that runs on Linux is built with it
# and the tests run under qemu-arm's user-mode emulation.
#
# Libraries the cross toolchain does not bring (GoogleTest, readline with
# terminfo, CLI11's headers) live in a build-local sysroot that
# tools/deps.sh fills: build-arm-sysroot/ beside the sources.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(KBD_ARM_TRIPLET arm-linux-gnueabi)
set(CMAKE_C_COMPILER ${KBD_ARM_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KBD_ARM_TRIPLET}-g++)
# The device's core: stated, not left to the compiler's default.
set(CMAKE_C_FLAGS_INIT "-march=armv5te -mfloat-abi=soft")
set(CMAKE_CXX_FLAGS_INIT "-march=armv5te -mfloat-abi=soft")

set(KBD_ARM_TOOLCHAIN_ROOT /usr/${KBD_ARM_TRIPLET})
get_filename_component(KBD_ARM_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build-arm-sysroot ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH ${KBD_ARM_TOOLCHAIN_ROOT} ${KBD_ARM_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# This machine runs ARM executables only through the emulator (there is no
# binfmt registration), so every test command and every tool that starts
# kbdsim takes it as a prefix: qemu-arm with this toolchain's libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-arm.sh)

# The sysroot holds Boost's static libraries only.
set(Boost_USE_STATIC_LIBS ON)
