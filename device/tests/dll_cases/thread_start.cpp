#include "device/tests/dll_cases/thread_start.h"

#include "peloader/loader.h"

namespace dll_cases {

StartRoutineCall CallStartRoutine(void* routine, void* parameter)
{
#if defined(__i386__)
    // The stack pointer before the argument goes on and after the routine
    // returns, compared: a stdcall routine pops the argument, a C one does
    // not. The pointer is put back either way.
    std::uint32_t result = 0;
    std::uint32_t leftOnStack = 0;
    asm volatile(
        "movl %%esp, %%esi\n\t"
        "pushl %[parameter]\n\t"
        "calll *%[routine]\n\t"
        "movl %%esi, %%ecx\n\t"
        "subl %%esp, %%ecx\n\t"
        "movl %%esi, %%esp"
        : "=&a"(result), "=&c"(leftOnStack)
        : [routine] "r"(routine), [parameter] "r"(parameter)
        : "esi", "edx", "memory", "cc");
    return {result, leftOnStack == 0};
#else
    using Routine = std::uint32_t(PE_SYSTEM_API*)(void* parameter);
    return {reinterpret_cast<Routine>(routine)(parameter), true};
#endif
}

}  // namespace dll_cases
