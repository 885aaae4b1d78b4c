# The device build for the handheld's ARM core: Debian's armel cross
# compiler and binutils, building ARM-state code for ARMv4, the architecture
# level of the system's ARM builds, so that the DLLs run on every ARM core the
# system supports (no Thumb, no blx, clz, ldrd or strd). The DLLs are linked
# as ELF images at a fixed base and turned into PE DLLs by device/pe/; the
# loader test beside them is an ARM Linux program, run under qemu-arm as the
# arm preset's tests are.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/arm-linux-gnueabi.cmake)

# What the handheld's loader sees of this processor: the machine the table
# check expects, and the entry point's symbol (no decoration on ARM).
set(KBD_DEVICE_MACHINE arm)
set(KBD_DEVICE_ENTRY_SYMBOL KeybdDriverEntry)

# Every object of the DLLs: ARM state for ARMv4 with soft float; the system's
# 16-bit wide characters; code that runs at the address it was linked at
# (the base relocations move it), with nothing from a hosted C library; and
# each function's frame size in a .su file beside its object.
set(KBD_DEVICE_ARCH_FLAGS -marm -march=armv4 -mfloat-abi=soft)
set(KBD_DEVICE_CODE_FLAGS ${KBD_DEVICE_ARCH_FLAGS} -fshort-wchar -fno-pic -ffreestanding
    -fstack-usage)

# The device layer includes the system API's headers, which Debian has for
# MinGW-w64 only. They serve ARM too, as they do MinGW-w64's own ARM targets,
# given what that compiler predefines: the target (_ARM_, _WIN32), and the
# calling-convention keywords, which mean nothing on ARM. They are searched
# after the C library's, whose declarations the standard headers need.
set(KBD_DEVICE_API_FLAGS -idirafter /usr/share/mingw-w64/include -D_WIN32 -DWIN32 -D_ARM_
    -D__MINGW32__ -D__MSVCRT__ -D__cdecl= -D__stdcall= -D__fastcall= -D__thiscall= -D_cdecl=
    -D_stdcall= "-D__declspec(x)=__attribute__((x))" -D__CRT__NO_INLINE)

# The ARM DLLs import every function of the .def files.
set(KBD_DEVICE_IMPORT_CHECK --all-imports)
