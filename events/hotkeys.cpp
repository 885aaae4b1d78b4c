// How key translation reaches the rest of the device: mode reports to the
// utility driver, the display's power state and settings, and the count of
// active remote-access connections. Every operation runs on the interrupt
// thread inside one translation call; none of their failures is reported.
#include <cstdint>

#include "events/events.h"
#include "platform/platform.h"

namespace kbd {

namespace {

constexpr const char* kUtilityDevice = "QZU1:";

// The display's power states in which it counts as off.
constexpr std::uint32_t kDisplayStandby = 3;
constexpr std::uint32_t kDisplayOff = 4;

constexpr std::uint32_t kDisplayStep = 4;

// Room for ten connection records; the platform reads the record size from
// the first word.
constexpr std::uint32_t kConnectionRecordSize = 52;
constexpr std::uint32_t kConnectionBufferSize = 10 * kConnectionRecordSize;

void StoreLittleEndian(std::uint8_t (&bytes)[4], std::uint32_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace

// The utility driver is opened for each report: the driver keeps no handle to
// a device whose owner may come and go.
void ReportMode(std::uint32_t modeId, bool on)
{
    platform::Handle device =
        platform::OpenDevice(kUtilityDevice, platform::kAccessReadWrite, platform::kShareReadWrite,
                             platform::kOpenExisting, platform::kDeviceFlags);
    if (device == platform::kInvalidHandle)
        return;

    std::uint8_t input[4];
    StoreLittleEndian(input, modeId);
    std::uint32_t controlCode = on ? kReportModeOnCode : kReportModeOffCode;
    platform::DeviceControl(device, controlCode, input, sizeof input, nullptr, 0, nullptr);
    platform::CloseDevice(device);
}

// A failing escape leaves the display counted as on, so that the utility key
// keeps working when the display driver cannot answer.
bool IsDisplayOff()
{
    platform::Handle context = platform::GetDisplayContext();

    std::uint32_t answer[3] = {0, 0, 0};  // the third word is the power state
    std::int32_t result =
        platform::DisplayEscape(context, kEscapePowerState, 0, nullptr, sizeof answer, answer);
    bool off = result >= 0 && (answer[2] == kDisplayStandby || answer[2] == kDisplayOff);

    if (context != nullptr)
        platform::ReleaseDisplayContext(context);
    return off;
}

// The display driver owns the setting's range: the step is applied without a
// limit, wrapping like any 32-bit value.
void StepDisplaySetting(std::uint32_t escape, std::uint32_t readCode, std::uint32_t writeCode,
                        bool up)
{
    platform::Handle context = platform::GetDisplayContext();

    std::uint32_t value = 0;
    std::int32_t result =
        platform::DisplayEscape(context, escape, sizeof readCode, &readCode, sizeof value, &value);
    if (result >= 0) {
        value = up ? value + kDisplayStep : value - kDisplayStep;
        platform::DisplayEscape(context, escape, sizeof writeCode, &writeCode, sizeof value,
                                &value);
    }

    if (context != nullptr)
        platform::ReleaseDisplayContext(context);
}

// The number of active remote-access connections. An enumeration that does
// not answer leaves 0.
std::uint32_t CountRemoteAccessConnections()
{
    std::uint32_t records[kConnectionBufferSize / 4];  // filled by the platform
    records[0] = kConnectionRecordSize;
    std::uint32_t size = kConnectionBufferSize;
    std::uint32_t connections = 0;

    platform::EnumerateRemoteAccessConnections(records, &size, &connections);
    return connections;
}

}  // namespace kbd
