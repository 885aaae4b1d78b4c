// The atomic helpers the compiler calls on the handheld's ARM core, which
// has no atomic instructions: every read-modify-write of a std::atomic word
// is a loop around __sync_val_compare_and_swap_4, and acquire and release
// orders are __sync_synchronize. The compare-exchange is the core library's
// interlocked call, which the system makes atomic on its processor; the
// Linux kernel's helper page that libgcc's versions call does not exist
// there.

#include <cstdint>

// Declared here, not through the Win32 headers, which define the interlocked
// calls inline over the very builtins these helpers implement. The core
// library's call stores exchange in *target if *target equals comparand, and
// returns what *target held.
extern "C" long InterlockedCompareExchange(volatile long* target, long exchange, long comparand);

extern "C" {

std::uint32_t __sync_val_compare_and_swap_4(volatile void* word, std::uint32_t expected,
                                            std::uint32_t desired)
{
    return static_cast<std::uint32_t>(InterlockedCompareExchange(static_cast<volatile long*>(word),
                                                                 static_cast<long>(desired),
                                                                 static_cast<long>(expected)));
}

// The handheld's core runs one thread at a time, in program order, so the
// barrier only has to keep the compiler from moving memory accesses across
// it. (A core that reorders would need its barrier instruction here.)
void __sync_synchronize()
{
    asm volatile("" ::: "memory");
}

}  // extern "C"
