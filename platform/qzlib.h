// The device maker's support library QZlib, which the driver only calls.
#pragma once

#include <cstdint>

extern "C" {

// Maps size bytes of kernel address space at kernelAddress into the caller's
// address space with the given page protection and stores the window's
// address in *window. Returns nonzero on success, 0 on failure.
__attribute__((visibility("default"))) std::int32_t VACopy(void** window,
                                                           std::uint32_t kernelAddress,
                                                           std::uint32_t size,
                                                           std::uint32_t protection);

// Reads the thread priority configured under the registry key keyPath of the
// local machine. Returns nonzero with *priority written when one is
// configured, 0 otherwise.
__attribute__((visibility("default"))) std::int32_t GetCedarThreadPriority(const char* keyPath,
                                                                           std::uint32_t* priority);
}

namespace qzlib {
// The registry value under the key that GetCedarThreadPriority reads: a
// 32-bit priority on the 0..255 scale.
inline constexpr const char* kPriorityValueName = "Priority256";
}  // namespace qzlib
