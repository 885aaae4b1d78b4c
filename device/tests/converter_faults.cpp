// What the DLL converter must refuse, one fault per build of this file
// (KBD_CONVERTER_FAULT names it), each linked with a driver's objects as a
// DLL image is: the converter must fail and name the fault and this object.

#include <cstdint>

#if KBD_CONVERTER_FAULT == 1
// Constructors: a dynamic initialiser, run from .init_array before the
// entry point by a C library the DLL does not have.
extern "C" std::uint32_t ConverterFaultSeed();
std::uint32_t converterFaultValue = ConverterFaultSeed();
extern "C" std::uint32_t ConverterFaultSeed()
{
    return 7;
}

#elif KBD_CONVERTER_FAULT == 2
// Thread-local storage. The core has no thread register: the compiler asks
// a helper for the thread pointer, given here so that the link succeeds.
extern "C" void* __aeabi_read_tp()
{
    return nullptr;
}
thread_local std::uint32_t converterFaultCounter;
extern "C" std::uint32_t ConverterFaultCount()
{
    return ++converterFaultCounter;
}

#elif KBD_CONVERTER_FAULT == 3
// Unwind tables: this file is built with -funwind-tables. Their personality
// routine is given here so that the link succeeds.
extern "C" void __aeabi_unwind_cpp_pr0() {}
extern "C" std::uint32_t ConverterFaultUnwound(std::uint32_t (*next)(std::uint32_t))
{
    return next(1) + 1;
}

#elif KBD_CONVERTER_FAULT == 4
// A GOT: position-independent code reaches data that another module could
// replace through it (this file is built with -fPIC).
__attribute__((visibility("default"))) std::uint32_t converterFaultShared = 3;
extern "C" std::uint32_t ConverterFaultRead()
{
    return converterFaultShared;
}

#elif KBD_CONVERTER_FAULT == 5
// An absolute relocation other than a 32-bit word: a movw/movt pair
// (ARMv6T2 on) makes an address from two 16-bit halves, which no base
// relocation of the system redoes.
extern "C" {
std::uint32_t converterFaultTarget = 5;
}
asm(".arch armv7-a\n"
    ".text\n"
    ".globl ConverterFaultAddress\n"
    "ConverterFaultAddress:\n"
    "  movw r0, #:lower16:converterFaultTarget\n"
    "  movt r0, #:upper16:converterFaultTarget\n"
    "  bx lr\n");

#elif KBD_CONVERTER_FAULT == 6
// An undefined symbol: a weak reference that the link leaves at 0.
extern "C" __attribute__((weak)) void ConverterFaultMissing();
extern "C" void ConverterFaultCallMissing()
{
    if (ConverterFaultMissing)
        ConverterFaultMissing();
}
#endif
