// Register access as the emulation provides it: each access, translated from
// a mapped window to the kernel address it stands for, goes to the simulated
// handheld's register bus under the emulation's lock.

#include "host/kernel_windows.h"
#include "host/lock.h"
#include "host/simulated_handheld.h"
#include "platform/registers.h"

namespace platform {
namespace {

// Looked up once: the driver's tightest loops poll registers.
host::Handheld& handheld = host::TheHandheld();
const host::KernelWindows& windows = host::TheKernelWindows();

std::uint32_t ReadLocked(RegisterAddress address, unsigned width)
{
    return handheld.ReadLocked(windows.KernelAddressLocked(address), width);
}

}  // namespace

std::uint8_t ReadRegister8(RegisterAddress address)
{
    host::Guard lock;
    return static_cast<std::uint8_t>(ReadLocked(address, 1));
}

std::uint16_t ReadRegister16(RegisterAddress address)
{
    host::Guard lock;
    return static_cast<std::uint16_t>(ReadLocked(address, 2));
}

std::uint32_t ReadRegister32(RegisterAddress address)
{
    host::Guard lock;
    return ReadLocked(address, 4);
}

void WriteRegister32(RegisterAddress address, std::uint32_t value)
{
    host::Guard lock;
    handheld.WriteLocked(windows.KernelAddressLocked(address), value);
}

}  // namespace platform
