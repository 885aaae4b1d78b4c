// The test program with the C library: on ARM under qemu-arm, and as a
// 32-bit x86 Linux process for the x86 stand-in's DLLs.

#include "device/tests/dll_cases/cases.h"

int main(int argc, char** argv)
{
    return dll_cases::Main(argc, argv);
}
