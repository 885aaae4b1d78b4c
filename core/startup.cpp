// Driver start-up and power notification: the two exports through which the
// windowing subsystem starts the driver and tells it of power changes.

#include <cstdint>

#include "core/core.h"
#include "link/link.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"
#include "platform/qzlib.h"

namespace kbd {

constinit CoreState core;

namespace {

// The windowing subsystem learns from this call that the keyboard is there.
inline constexpr std::uint32_t kStartUpVirtualKey = 0x10000;

std::int32_t ConfiguredThreadPriority()
{
    std::uint32_t priority = 0;
    if (GetCedarThreadPriority(kPriorityKey, &priority) == 0)
        return kDefaultThreadPriority;
    return static_cast<std::int32_t>(priority);
}

// Without working hardware there is no keyboard to announce and no controller
// to take the setting; the interrupt thread is started all the same.
void StartKeyboard()
{
    if (!StartHardware())
        return;
    core.callback(kStartUpVirtualKey, 0, 0);
    SendKeyboardSetting();
}

}  // namespace
}  // namespace kbd

using kbd::core;

KEYBD_DRIVER_EXPORT std::int32_t KeybdDriverInitializeEx(KeyEventCallback callback)
{
    if (callback == nullptr) {
        platform::SetLastErrorCode(platform::kErrorInvalidParameter);
        return 0;
    }
    // The windowing subsystem starts the driver once. A second call would map
    // the windows again, start a second interrupt thread on the same interrupt
    // and announce the keyboard twice, so it is refused and the first
    // callback stays.
    if (core.started.exchange(1, std::memory_order_relaxed) != 0) {
        platform::SetLastErrorCode(platform::kErrorAlreadyInitialized);
        return 0;
    }

    core.callback = callback;
    kbd::StartKeyboard();

    core.interruptThread = platform::StartThread(kbd::InterruptThread, nullptr);
    if (core.interruptThread == nullptr)
        return 0;

    std::int32_t priority = kbd::ConfiguredThreadPriority();
    return platform::SetThreadPriority(core.interruptThread, priority) ? 1 : 0;
}

KEYBD_DRIVER_EXPORT void KeybdDriverPowerHandler(std::int32_t powerOff)
{
    core.repeatState.store(kbd::RepeatStateValue::RepeatIdle, std::memory_order_relaxed);
    kbd::RunPowerSequence(powerOff != 0 ? 1 : 0);
}
