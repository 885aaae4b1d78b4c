// The windows that VACopy maps.

#include "host/kernel_windows.h"

#include "host/faults.h"
#include "host/lock.h"

namespace host {
namespace {

// Whether this mapping is the one the faults say fails; each mapping counts
// the fault down.
bool MappingFailsLocked()
{
    std::uint32_t& untilFailure = FaultsLocked().mappingsUntilFailure;
    // With the count at 2, the first mapping leaves 1 and succeeds, the second reaches 0 and
    // fails, and later ones succeed. Testing for zero first keeps the unsigned count from
    // wrapping.
    return untilFailure != 0 && --untilFailure == 0;
}

}  // namespace

bool KernelWindows::MapLocked(std::uint32_t kernelAddress, std::uint32_t size,
                              std::uintptr_t* window)
{
    // The fault is tested first, so a mapping refused for its size is counted too.
    if (MappingFailsLocked() || size == 0 || size > kWindowSlot)
        return false;
    // Each window starts a slot of its own and is no larger than it, so windows never overlap.
    std::uintptr_t base = kWindowSpace + mapped_.size() * kWindowSlot;
    mapped_.push_back({base, kernelAddress, size});
    windowSpaceUsed_ = mapped_.size() * kWindowSlot;
    *window = base;
    return true;
}

std::uint32_t KernelWindows::WindowedAddressLocked(platform::RegisterAddress address) const
{
    for (const Window& window : mapped_) {
        if (address >= window.base && address < window.base + window.size)
            return window.kernelAddress + static_cast<std::uint32_t>(address - window.base);
    }
    // An address in no window is passed on as it is, cut to 32 bits.
    return static_cast<std::uint32_t>(address);
}

KernelWindows& TheKernelWindows()
{
    static KernelWindows* const windows = new KernelWindows;
    return *windows;
}

bool MapKernelWindow(std::uint32_t kernelAddress, std::uint32_t size, std::uintptr_t* window)
{
    Guard lock;
    return TheKernelWindows().MapLocked(kernelAddress, size, window);
}

}  // namespace host
