#!/bin/sh
# Runs an ARM executable of the arm preset's build under qemu-arm, with the
# cross toolchain's libraries. kbdsim starts itself again to probe a layout;
# it finds this script in KBDSIM_EMULATOR, since /proc/self/exe is the
# emulator's own executable here.
QEMU_LD_PREFIX=/usr/arm-linux-gnueabi
KBDSIM_EMULATOR=$0
export QEMU_LD_PREFIX KBDSIM_EMULATOR
exec qemu-arm "$@"
