// A thread's start routine called as the system calls it, on a thread of the
// caller's: with its parameter, in the system's calling convention, which
// on x86 has the routine pop its argument.
#pragma once

#include <cstdint>

namespace dll_cases {

struct StartRoutineCall {
    std::uint32_t result;
    // Whether the routine left the stack as the convention has it: on x86
    // the C convention would leave its argument there; on ARM the two
    // conventions are one.
    bool keptConvention;
};

StartRoutineCall CallStartRoutine(void* routine, void* parameter);

}  // namespace dll_cases
