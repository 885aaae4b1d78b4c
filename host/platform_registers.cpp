// Register access as the emulation provides it: each access, translated from
// a mapped window to the kernel address it stands for, goes to the simulated
// handheld's register bus, under the emulation's lock where it is needed.

#include "host/kernel_windows.h"
#include "host/lock.h"
#include "host/scheduler.h"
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

void WriteLocked(RegisterAddress address, std::uint32_t value)
{
    handheld.WriteLocked(windows.KernelAddressLocked(address), value);
}

// A Guard takes the lock only when more than one thread may drive the
// emulation. A port polled to its bound is a hundred thousand reads, so the
// accesses ask that question themselves, before any Guard is built: the lock's
// holder lives in a function of its own, and the access without it keeps no
// object on the stack.
[[gnu::noinline]] std::uint32_t ReadUnderLock(RegisterAddress address, unsigned width)
{
    host::Guard lock;
    return ReadLocked(address, width);
}

[[gnu::noinline]] void WriteUnderLock(RegisterAddress address, std::uint32_t value)
{
    host::Guard lock;
    WriteLocked(address, value);
}

std::uint32_t Read(RegisterAddress address, unsigned width)
{
    return host::DrivenByOneThread() ? ReadLocked(address, width) : ReadUnderLock(address, width);
}

}  // namespace

std::uint8_t ReadRegister8(RegisterAddress address)
{
    return static_cast<std::uint8_t>(Read(address, 1));
}

std::uint16_t ReadRegister16(RegisterAddress address)
{
    return static_cast<std::uint16_t>(Read(address, 2));
}

std::uint32_t ReadRegister32(RegisterAddress address)
{
    return Read(address, 4);
}

void WriteRegister32(RegisterAddress address, std::uint32_t value)
{
    if (host::DrivenByOneThread())
        WriteLocked(address, value);
    else
        WriteUnderLock(address, value);
}

}  // namespace platform
