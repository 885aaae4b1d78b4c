// The simulated handheld: its devices by name and its interrupt lines. Its
// register bus is in register_bus.cpp.

#include "host/simulated_handheld.h"

#include <cstring>

#include "host/handheld.h"
#include "host/lock.h"
#include "host/trace.h"

namespace host {
namespace {

using namespace handheld;

// A key-code read through the SPI driver.
bool ReadsKeyCodes(std::uint32_t code, const void* in, std::uint32_t inSize)
{
    const auto* input = static_cast<const std::uint8_t*>(in);
    return code == kSpiTransaction && input && inSize >= 1 && input[0] == kReadKeyCodes;
}

}  // namespace

std::uint32_t Handheld::StrayAccesses()
{
    Guard lock;
    return strayAccesses_;
}

platform::Handle Handheld::OpenDeviceLocked(const char* name)
{
    if (!name)
        return platform::kInvalidHandle;
    DeviceKind kind;
    if (std::strcmp(name, kSpiDeviceName) == 0 && spi.PresentLocked())
        kind = DeviceKind::Spi;
    else if (std::strcmp(name, kUtilityDeviceName) == 0 && utility.PresentLocked())
        kind = DeviceKind::Utility;
    else
        return platform::kInvalidHandle;
    // The handle is the address of this object. The set owns it until CloseDeviceLocked deletes
    // it, and each open makes a separate handle, even for the same name.
    auto* device = new OpenDevice{kind};
    openDevices_.insert(device);
    return device;
}

bool Handheld::DeviceControlLocked(platform::Handle handle, std::uint32_t code, const void* in,
                                   std::uint32_t inSize, void* out, std::uint32_t outSize,
                                   std::uint32_t* bytesReturned)
{
    auto* device = static_cast<OpenDevice*>(handle);
    // The lookup compares the pointer without following it, so a closed or made-up handle can be
    // tested here; `device` may be dereferenced only after this check.
    if (!openDevices_.count(device)) {
        // A key-code read on a handle that names no open device found no
        // SPI driver to read through.
        if (ReadsKeyCodes(code, in, inSize))
            controller.ReadFailedLocked();
        return false;
    }
    if (device->kind == DeviceKind::Spi)
        return spi.TransactionLocked(controller, code, in, inSize, out, outSize, bytesReturned);
    // The output buffer and bytesReturned are not passed on, so a request to this device leaves
    // both as the caller had them.
    return utility.ControlLocked(code, in, inSize);
}

bool Handheld::CloseDeviceLocked(platform::Handle handle)
{
    auto* device = static_cast<OpenDevice*>(handle);
    // Erasing comes first and reports whether the handle was open, so closing it a second time
    // returns false and does not reach the delete.
    if (!openDevices_.erase(device))
        return false;
    delete device;
    return true;
}

bool Handheld::InterruptAcknowledgedLocked(std::uint32_t sysIntr)
{
    return sysIntr == kKeyboardInterrupt && controller.InterruptAcknowledgedLocked();
}

void Handheld::ResetLocked()
{
    controller.ResetLocked();
    spi = SpiDriver{};
    utility = UtilityDriver{};
    display = Display{};
    windows = Windows{};
    sharedPage = SharedPage{};
    registry.ResetLocked();
    remoteAccess = RemoteAccess{};
    powerSequence_ = 0;
    strayAccesses_ = 0;
}

Handheld& TheHandheld()
{
    // Never destroyed: the driver's thread may still reach a device at exit.
    static Handheld* const handheld = new Handheld;
    return *handheld;
}

}  // namespace host
