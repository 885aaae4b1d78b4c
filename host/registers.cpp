// Register access and the windows that VACopy maps.
//
// A mapped window gets an address of its own that nothing can dereference,
// so every access through it must come here; each access is translated back
// to the kernel address it stands for and handed to the device models. The
// direct path uses kernel addresses as they are.

#include "platform/registers.h"

#include <vector>

#include "host/emulation.h"
#include "host/host.h"

namespace host {
namespace {

struct Window {
    std::uintptr_t base;
    std::uint32_t kernelAddress;
    std::uint32_t size;
};

struct Windows {
    std::vector<Window> mapped;
    std::uint32_t mappingsMade = 0;
    std::uint32_t failingMapping = 0;
};

Windows& MappedWindows()
{
    static Windows* windows = new Windows;
    return *windows;
}

// Window addresses start here, far from the kernel addresses, one slot each.
constexpr std::uintptr_t kWindowSpace = 0x5A000000;
constexpr std::uintptr_t kWindowSlot = 0x00100000;

std::uint32_t KernelAddress(platform::RegisterAddress address)
{
    for (const Window& window : MappedWindows().mapped) {
        if (address >= window.base && address < window.base + window.size)
            return window.kernelAddress + static_cast<std::uint32_t>(address - window.base);
    }
    return static_cast<std::uint32_t>(address);
}

}  // namespace

bool MapKernelWindow(std::uint32_t kernelAddress, std::uint32_t size, std::uintptr_t* window)
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    Windows& windows = MappedWindows();
    ++windows.mappingsMade;
    if (windows.mappingsMade == windows.failingMapping || size == 0 || size > kWindowSlot)
        return false;
    std::uintptr_t base = kWindowSpace + windows.mapped.size() * kWindowSlot;
    windows.mapped.push_back({base, kernelAddress, size});
    *window = base;
    return true;
}

void FailMapping(std::uint32_t n)
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    MappedWindows().failingMapping = n == 0 ? 0 : MappedWindows().mappingsMade + n;
}

namespace detail {

void ResetRegistersLocked()
{
    // Mappings the driver made stay valid; only the fault is forgotten.
    MappedWindows().failingMapping = 0;
}

}  // namespace detail
}  // namespace host

namespace platform {

std::uint8_t ReadRegister8(RegisterAddress address)
{
    std::lock_guard<std::mutex> lock(host::detail::EmulationLock());
    return static_cast<std::uint8_t>(
        host::detail::ReadKernelLocked(host::KernelAddress(address), 1));
}

std::uint16_t ReadRegister16(RegisterAddress address)
{
    std::lock_guard<std::mutex> lock(host::detail::EmulationLock());
    return static_cast<std::uint16_t>(
        host::detail::ReadKernelLocked(host::KernelAddress(address), 2));
}

std::uint32_t ReadRegister32(RegisterAddress address)
{
    std::lock_guard<std::mutex> lock(host::detail::EmulationLock());
    return host::detail::ReadKernelLocked(host::KernelAddress(address), 4);
}

void WriteRegister32(RegisterAddress address, std::uint32_t value)
{
    std::lock_guard<std::mutex> lock(host::detail::EmulationLock());
    host::detail::WriteKernelLocked(host::KernelAddress(address), value);
}

}  // namespace platform
