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
    // mapped window. Kernel addresses, which the direct path polls, lie
    // outside the window space: one comparison, inline, settles them.
    std::uint32_t KernelAddressLocked(platform::RegisterAddress address) const
    {
        if (address - kWindowSpace >= windowSpaceUsed_)
            return static_cast<std::uint32_t>(address);
        return WindowedAddressLocked(address);
    }

private:
    // Window addresses start here, far from the kernel addresses, one slot each.
    static constexpr std::uintptr_t kWindowSpace = 0x5A000000;
    static constexpr std::uintptr_t kWindowSlot = 0x00100000;

    std::uint32_t WindowedAddressLocked(platform::RegisterAddress address) const;

    struct Window {
        std::uintptr_t base;
        std::uint32_t kernelAddress;
        std::uint32_t size;
    };
    std::vector<Window> mapped_;
    std::uintptr_t windowSpaceUsed_ = 0;  // the slots of mapped_, from kWindowSpace
};

KernelWindows& TheKernelWindows();

// ---------------------------------------------------------------- for QZlib
bool MapKernelWindow(std::uint32_t kernelAddress, std::uint32_t size, std::uintptr_t* window);

}  // namespace host
