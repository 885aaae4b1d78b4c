// A driver DLL with faults the table and header check must catch: one more
// export than the driver interface has, a call into a DLL other than the core
// library and QZlib (Sleep, from kernel32.dll), an entry point of the C
// calling convention, which leaves its arguments on the stack, and a TLS
// directory. Its link (device/tests/CMakeLists.txt) adds the header faults.

#include "device/system.h"

// The x86 linker exports what is marked; the ARM converter exports what its
// .def file lists (bad_dll.def).
#if defined(__arm__)
#define STRAY_EXPORT
#else
#define STRAY_EXPORT __declspec(dllexport)
#endif

extern "C" STRAY_EXPORT void StrayExport()
{
    Sleep(0);
}

// The entry point the stray DLL is linked with: returns with a plain ret.
extern "C" int StrayEntry(void*, unsigned long, void*)
{
    return 1;
}

// A TLS directory: the linker points the image's TLS entry at this symbol.
extern "C" const IMAGE_TLS_DIRECTORY32 _tls_used = {};
