// Linux system calls on 32-bit ARM (EABI) without a C library: the call's
// number in r7, its arguments in r0 to r5, `swi 0`, the result (or a
// negative error number) in r0. For the freestanding programs that run on
// an ARMv4 core, where Debian's C library (built for ARMv5TE) cannot.
#pragma once

#include <cstdint>

namespace pe::linux_arm {

// The calls' numbers on ARM EABI.
inline constexpr long kExit = 1;
inline constexpr long kRead = 3;
inline constexpr long kWrite = 4;
inline constexpr long kOpen = 5;
inline constexpr long kClose = 6;
inline constexpr long kLseek = 19;
inline constexpr long kMunmap = 91;
inline constexpr long kMmap2 = 192;
inline constexpr long kExitGroup = 248;

inline long Syscall(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0,
                    long f = 0)
{
    register long r0 asm("r0") = a;
    register long r1 asm("r1") = b;
    register long r2 asm("r2") = c;
    register long r3 asm("r3") = d;
    register long r4 asm("r4") = e;
    register long r5 asm("r5") = f;
    register long r7 asm("r7") = number;
    asm volatile("swi 0"
                 : "+r"(r0)
                 : "r"(r1), "r"(r2), "r"(r3), "r"(r4), "r"(r5), "r"(r7)
                 : "memory");
    return r0;
}

// A result in -4095..-1 is an error number.
inline bool Failed(long result)
{
    return static_cast<unsigned long>(result) > static_cast<unsigned long>(-4096L);
}

}  // namespace pe::linux_arm
