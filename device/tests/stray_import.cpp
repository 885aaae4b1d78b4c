// A driver DLL with two faults the table check must catch: one more export
// than the driver interface has, and a call into a DLL other than the core
// library and QZlib (Sleep, from kernel32.dll).

#include "device/system.h"

extern "C" __declspec(dllexport) void StrayExport()
{
    Sleep(0);
}
