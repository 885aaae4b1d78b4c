/*
 * Turns one parsed set line into a change of the emulated handheld. ApplySetting sends each
 * setting to a device object, the registry, the shared page or a field of host::Faults, all of
 * them global state that later driver calls run against. LetterSwitchAfter works from the command
 * alone and touches no emulation, so a caller can follow the letter switch without running
 * anything. The two have to agree on what the letter switch settings do.
 */
#include "kbdsim/handheld/settings.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "host/handheld.h"
#include "host/host.h"
#include "platform/platform.h"
#include "platform/qzlib.h"

namespace kbdsim {

namespace {

// What stale bytes in the receive FIFO hold: the driver must take none of
// them for an answer.
constexpr std::uint8_t kStaleByte = 0x3C;

void SetDword(platform::RegistryRoot root, const char* key, const char* name, std::uint32_t value)
{
    host::TheHandheld().registry.SetDword(root, key, name, value);
}

void DeleteValue(platform::RegistryRoot root, const char* key, const char* name)
{
    host::TheHandheld().registry.DeleteValue(root, key, name);
}

}  // namespace

// The switch has no default case, so a compiler that warns about unhandled enumerators can point
// at a setting added without an effect here.
void ApplySetting(const SetCommand& command)
{
    using host::handheld::kDriverKey;
    using host::handheld::kLetterSwitchKey;
    using host::handheld::kLetterSwitchValue;
    constexpr platform::RegistryRoot kCurrentUser = platform::RegistryRoot::CurrentUser;
    constexpr platform::RegistryRoot kLocalMachine = platform::RegistryRoot::LocalMachine;

    host::Handheld& handheld = host::TheHandheld();
    const std::uint32_t value = command.value;
    // For the on/off settings any nonzero value means on, so 2 acts like 1; the counting settings
    // below use `value` itself.
    const bool on = value != 0;
    switch (command.setting) {
        case Setting::SpiPresent:
            handheld.spi.SetPresent(on);
            break;
        case Setting::SpiFailNext:
            host::SetFault(&host::Faults::spiFailures, value);
            break;
        case Setting::UtilityPresent:
            handheld.utility.SetPresent(on);
            break;
        case Setting::DisplayPower:
            handheld.display.SetPowerState(value);
            break;
        case Setting::DisplayFail:
            host::SetFault(&host::Faults::displayFails, on);
            break;
        case Setting::DisplaySetting1:
            // The value arrives unsigned, so a negative setting comes as its 32-bit pattern:
            // 4294967295 is stored as -1.
            handheld.display.SetSetting(1, static_cast<std::int32_t>(value));
            break;
        case Setting::DisplaySetting2:
            handheld.display.SetSetting(2, static_cast<std::int32_t>(value));
            break;
        case Setting::QzutilWindow:
            handheld.windows.SetQzutilPresent(on);
            break;
        case Setting::SharedWord604:
            // This word is 16 bits wide, so only the low half is kept: 0x12345 is written as
            // 0x2345.
            handheld.sharedPage.Write16(host::handheld::kSharedKeyboardSetting,
                                        static_cast<std::uint16_t>(value));
            break;
        case Setting::SharedWord1600:
            handheld.sharedPage.Write32(host::handheld::kSharedChordWindow, value);
            break;
        case Setting::RasConnections:
            handheld.remoteAccess.SetActiveConnections(value);
            break;
        case Setting::LetterSwitch:
            SetDword(kCurrentUser, kLetterSwitchKey, kLetterSwitchValue, value);
            break;
        case Setting::LetterSwitchAbsent:
            // Removes the value rather than writing 0, so the driver meets a registry without it;
            // LetterSwitchNow in the simulator reads both cases as 0.
            DeleteValue(kCurrentUser, kLetterSwitchKey, kLetterSwitchValue);
            break;
        case Setting::Priority:
            SetDword(kLocalMachine, kDriverKey, qzlib::kPriorityValueName, value);
            break;
        case Setting::PriorityNone:
            DeleteValue(kLocalMachine, kDriverKey, qzlib::kPriorityValueName);
            break;
        case Setting::FailMapping:
            host::SetFault(&host::Faults::mappingsUntilFailure, value);
            break;
        case Setting::FailEvent:
            // This fault and the next two are switched on whatever the line's value is; no case
            // here switches them off again.
            host::SetFault(&host::Faults::namedEventCreationFails, true);
            break;
        case Setting::FailThread:
            host::SetFault(&host::Faults::threadCreationFails, true);
            break;
        case Setting::FailPriority:
            host::SetFault(&host::Faults::threadPriorityFails, true);
            break;
        case Setting::ControllerBusyStuck:
            host::SetFault(&host::Faults::busyStuck, on);
            // Switching the fault off also withdraws a byte count left by
            // ControllerBusyStuckAfter, which could otherwise still take effect later. Switching
            // it on leaves that count as it is.
            if (!on)
                host::SetFault(&host::Faults::busyStuckAfterBytes, -1);
            break;
        case Setting::ControllerBusyStuckAfter:
            host::SetFault(&host::Faults::busyStuckAfterBytes, static_cast<int>(value));
            break;
        case Setting::ControllerAnnounce:
            host::SetFault(&host::Faults::announcedCount, static_cast<int>(value));
            break;
        case Setting::ControllerAnnounceHeld:
            // Withdraws a count set by ControllerAnnounce. A plain 0 would not do, since
            // ControllerAnnounce can set 0 as a count of its own.
            host::SetFault(&host::Faults::announcedCount, -1);
            break;
        case Setting::ControllerClockStopped:
            host::SetFault(&host::Faults::clockStopped, on);
            break;
        case Setting::ControllerLoseByte:
            host::SetFault(&host::Faults::bytesUntilLost, value);
            break;
        case Setting::ControllerTransmitFull:
            host::SetFault(&host::Faults::transmitFull, on);
            break;
        case Setting::ControllerReceiveNoise:
            host::SetFault(&host::Faults::receiveNoise, on);
            break;
        case Setting::ControllerStale:
            // The value is how many stale bytes to leave: 3 gives 0x3C three times, and 0 gives an
            // empty list.
            handheld.controller.LeaveInReceiveFifo(std::vector<std::uint8_t>(value, kStaleByte));
            break;
    }
}

// Nothing and 0 mean different things to the caller: nothing says the line leaves the switch
// alone, 0 says the switch now reads as 0. LetterSwitch with 5 gives 5, LetterSwitchAbsent gives
// 0, and SpiPresent gives nothing.
std::optional<std::uint32_t> LetterSwitchAfter(const SetCommand& command)
{
    // A number written as a 32-bit value, which the driver reads back whole;
    // no value reads as 0.
    if (command.setting == Setting::LetterSwitch)
        return command.value;
    if (command.setting == Setting::LetterSwitchAbsent)
        return 0;
    return std::nullopt;
}

}  // namespace kbdsim
