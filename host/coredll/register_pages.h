// The pages through which the DLLs reach the handheld's registers with their
// own loads and stores. Each is mapped without access, so that every access
// traps (register_traps.h) and goes to the emulation's register bus, at the
// address it stands for there.
#pragma once

#include <cstdint>
#include <string>

namespace coredll {

// A window that VACopy mapped: `size` bytes of the bus from busAddress (the
// emulation's window address, host/kernel_windows.h), which stand for the
// kernel address kernelAddress. Returns the window's address in this
// process, 0 when it cannot be mapped.
std::uintptr_t MapRegisterWindow(std::uintptr_t busAddress, std::uint32_t kernelAddress,
                                 std::uint32_t size);

// The pages of the handheld's registers at their own kernel addresses, where
// the direct path reaches them without a window. False, with why, when one
// cannot be mapped there.
bool MapKernelRegisterPages(std::string& error);

// An address in one of these pages: where it lies on the bus, and the kernel
// address it stands for.
struct RegisterPlace {
    std::uintptr_t bus;
    std::uint32_t kernel;
};

// A run of these pages, and what its first byte stands for.
struct RegisterSpan {
    std::uintptr_t start;   // in this process
    std::uintptr_t length;  // bytes, whole pages
    std::uintptr_t bus;
    std::uint32_t kernel;

    bool Holds(std::uintptr_t address) const { return address - start < length; }
    RegisterPlace PlaceOf(std::uintptr_t address) const
    {
        std::uintptr_t offset = address - start;
        return {bus + offset, static_cast<std::uint32_t>(kernel + offset)};
    }
};

// False for an address in none of these pages.
bool FindRegisterSpan(std::uintptr_t address, RegisterSpan& span);
bool FindRegisterPlace(std::uintptr_t address, RegisterPlace& place);

}  // namespace coredll
