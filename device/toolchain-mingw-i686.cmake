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

set(CMAKE_FIND_ROOT_PATH /usr/${KBD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
