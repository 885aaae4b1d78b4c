# Debian's MinGW-w64 cross compiler for 32-bit x86 Windows, standing in for
# the handheld's own compiler: it builds the driver DLLs against the same
# Win32 API so that their export and import tables can be checked here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(KBD_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_CXX_COMPILER ${KBD_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${KBD_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${KBD_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${KBD_MINGW_PREFIX}-objdump)
set(CMAKE_OBJCOPY ${KBD_MINGW_PREFIX}-objcopy)

# What the handheld's loader sees of this processor: the machine field of the
# image, and the linker's name for the entry point, which on 32-bit x86 bears
# the C compiler's underscore and, for a WINAPI function, its argument bytes.
set(KBD_DEVICE_MACHINE i386)
set(KBD_DEVICE_ENTRY_SYMBOL _KeybdDriverEntry@12)

set(CMAKE_FIND_ROOT_PATH /usr/${KBD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
