#!/bin/sh
# Runs an ARM executable of the arm preset's build under qemu-arm, with the
# cross toolchain's libraries.
QEMU_LD_PREFIX=/usr/arm-linux-gnueabi
export QEMU_LD_PREFIX
exec qemu-arm "$@"
