// The windows that VACopy maps onto kernel address space.
//
// A mapped window gets an address of its own that nothing can dereference,
// so every access through it must come through the platform's register
// functions, which translate it back to the kernel address it stands for.
// The direct path uses kernel addresses as they are. Mappings the driver made
// stay valid for the life of the process.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/registers.h"

namespace host {

class KernelWindows {
public:
    // Maps a window; false when the mapping fails.
    bool MapLocked(std::uint32_t kernelAddress, std::uint32_t size, std::uintptr_t* window);
    // The kernel address an address stands for: itself, unless it falls in a
    // mapped window.
    std::uint32_t KernelAddressLocked(platform::RegisterAddress address) const;

private:
    struct Window {
        std::uintptr_t base;
        std::uint32_t kernelAddress;
        std::uint32_t size;
    };
    std::vector<Window> mapped_;
};

KernelWindows& TheKernelWindows();

// ---------------------------------------------------------------- for QZlib
bool MapKernelWindow(std::uint32_t kernelAddress, std::uint32_t size, std::uintptr_t* window);

}  // namespace host
