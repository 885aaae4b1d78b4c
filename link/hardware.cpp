// Hardware start-up and the power sequences: the register windows, the
// display-standby event and the SPI bus driver, acquired once and kept for the
// life of the library.

#include <cstdint>

#include "link/link.h"
#include "platform/platform.h"
#include "platform/qzlib.h"
#include "platform/registers.h"

namespace kbd {

constinit LinkState link;

namespace {

inline constexpr const char* kDisplayStandbyEventName = "DisplayStandbyEvent";
inline constexpr const char* kSpiDeviceName = "SPI1:";

// A 1 clears the latched edge of GPIO 0 and leaves the other pins alone.
inline constexpr std::uint32_t kGpioZeroEdge = 0x1;

// The window pointer is set only when the mapping worked, so that a null
// pointer always means "not mapped".
bool MapWindow(void** window, std::uint32_t kernelAddress, std::uint32_t size)
{
    void* mapped = nullptr;
    if (VACopy(&mapped, kernelAddress, size, kWindowProtection) == 0)
        return false;
    *window = mapped;
    return true;
}

// After a failed start-up a window may be missing; a write to it is skipped.
void WriteWindow(void* window, std::uint32_t offset, std::uint32_t value)
{
    if (window != nullptr)
        platform::WriteRegister32(platform::WindowAddress(window, offset), value);
}

void MarkPowerSequence(std::uint32_t value)
{
    WriteWindow(link.controlWindow, kPowerSequenceOffset, value);
}

void PowerOff()
{
    MarkPowerSequence(kPowerOffStart);
    WriteWindow(link.gpioWindow, kGpioEdgeDetectOffset, kGpioZeroEdge);
    SendKeyboardSetting();
    MarkPowerSequence(kPowerOffEnd);
}

// The codes the controller collected while the system was off are handed
// out at the next interrupt.
void PowerOn()
{
    MarkPowerSequence(kPowerOnStart);
    ReadKeyCodesDirect();
    MarkPowerSequence(kPowerOnEnd);
}

}  // namespace

// The first failing step ends start-up; nothing done so far is undone.
std::uint32_t StartHardware()
{
    if (!MapWindow(&link.gpioWindow, kGpioWindowBase, kGpioWindowSize))
        return 0;
    if (!MapWindow(&link.sharedPage, kSharedPageBase, kSharedPageSize))
        return 0;

    link.displayStandbyEvent = platform::CreateEventObject(true, false, kDisplayStandbyEventName);
    if (link.displayStandbyEvent == nullptr)
        return 0;

    link.spiDevice =
        platform::OpenDevice(kSpiDeviceName, platform::kAccessReadWrite, platform::kShareReadWrite,
                             platform::kOpenExisting, platform::kDeviceFlags);
    if (link.spiDevice == platform::kInvalidHandle)
        return 0;

    if (!MapWindow(&link.controlWindow, kControlWindowBase, kControlWindowSize))
        return 0;
    return 1;
}

void RunPowerSequence(std::uint32_t powerOff)
{
    if (powerOff)
        PowerOff();
    else
        PowerOn();
}

bool SharedPageMapped()
{
    return link.sharedPage != nullptr;
}

std::uint32_t ReadSharedWord(std::uint32_t offset)
{
    if (!SharedPageMapped())
        return 0;
    return platform::ReadRegister32(platform::WindowAddress(link.sharedPage, offset));
}

void WriteSharedWord(std::uint32_t offset, std::uint32_t value)
{
    WriteWindow(link.sharedPage, offset, value);
}

}  // namespace kbd
