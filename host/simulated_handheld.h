// The simulated handheld: one of each device model, the register bus that
// routes the driver's register accesses to them, the devices it opens by
// name, and the interrupt lines they raise.
//
// Users reach a model's controls through TheHandheld():
//     host::TheHandheld().controller.Queue({0x31});
//     host::TheHandheld().display.SetPowerState(4);
// Each control takes the emulation's lock; the ...Locked requests are for
// the platform's functions, which hold it.
#pragma once

#include <cstdint>
#include <set>

#include "host/controller.h"
#include "host/display.h"
#include "host/registry.h"
#include "host/remote_access.h"
#include "host/shared_page.h"
#include "host/spi_driver.h"
#include "host/utility_driver.h"
#include "host/windows.h"
#include "platform/platform.h"

namespace host {

class Handheld {
public:
    Controller controller;
    SpiDriver spi;
    UtilityDriver utility;
    Display display;
    Windows windows;
    SharedPage sharedPage;
    Registry registry;
    RemoteAccess remoteAccess;

    // ---------------------------------------------------------------- controls
    // Register accesses at addresses where the handheld has no register:
    // through a window that was never mapped, or past one.
    std::uint32_t StrayAccesses();

    // ---------------------------------------------------------------- requests, under the lock
    // Register accesses, by kernel address.
    std::uint32_t ReadLocked(std::uint32_t address, unsigned width);
    void WriteLocked(std::uint32_t address, std::uint32_t value);

    // Devices opened by name: "SPI1:" and "QZU1:", while present.
    platform::Handle OpenDeviceLocked(const char* name);
    bool DeviceControlLocked(platform::Handle device, std::uint32_t code, const void* in,
                             std::uint32_t inSize, void* out, std::uint32_t outSize,
                             std::uint32_t* bytesReturned);
    bool CloseDeviceLocked(platform::Handle device);

    // A system interrupt was acknowledged: whether its device still asks
    // for service.
    bool InterruptAcknowledgedLocked(std::uint32_t sysIntr);

    // Every model back to its defaults (a frame in progress ends unseen).
    // Devices and registry keys the driver holds stay open.
    void ResetLocked();

private:
    enum class DeviceKind { Spi, Utility };
    struct OpenDevice {
        DeviceKind kind;
    };

    std::set<OpenDevice*> openDevices_;
    std::uint32_t powerSequence_ = 0;  // the power-sequence register: the last value written
    std::uint32_t strayAccesses_ = 0;  // see StrayAccesses()
};

Handheld& TheHandheld();

}  // namespace host
