// The library's entry point, the information it gives the windowing subsystem
// and the auto-repeat settings it takes from it.

#include <cstdint>
#include <cstring>

#include "core/core.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"

namespace kbd {

constinit AutoRepeatSettings autoRepeat;

namespace {

enum class InfoId : std::int32_t {
    ToUnicode = 0,
    AutoRepeat = 1,
    AutoRepeatSelections = 2,
};

inline constexpr std::int32_t kModeAutoRepeat = 1;

// The size of the caller's ToUnicodeInfo and the character slots of one
// KeybdDriverVKeyToUnicode call.
inline constexpr std::uint32_t kToUnicodeInfo[2] = {sizeof(ToUnicodeInfo), 2};

// clang-format off
inline constexpr std::int32_t kAutoRepeatSelections[4] = {
    kMinInitialDelay, kMaxInitialDelay,
    kMinRepeatRate,   kMaxRepeatRate,
};
// clang-format on

std::int32_t BadArgument()
{
    platform::SetLastErrorCode(platform::kErrorInvalidParameter);
    return 0;
}

std::int32_t ClampInitialDelay(std::int32_t delay)
{
    if (delay > kMaxInitialDelay)
        return kMaxInitialDelay;
    if (delay < kMinInitialDelay)
        return kMinInitialDelay;
    return delay;
}

// 0 switches auto-repeat off; anything else below the slowest rate, 1 and
// negative values alike, gets the slowest rate.
std::int32_t ClampRepeatRate(std::int32_t rate)
{
    if (rate > kMaxRepeatRate)
        return kMaxRepeatRate;
    if (rate == 0)
        return 0;
    if (rate < kMinRepeatRate)
        return kMinRepeatRate;
    return rate;
}

}  // namespace
}  // namespace kbd

using kbd::autoRepeat;

// All start-up work is done in KeybdDriverInitializeEx.
KEYBD_DRIVER_EXPORT std::int32_t KEYBD_DRIVER_ENTRY_API KeybdDriverEntry(void*, std::uint32_t,
                                                                         void*)
{
    return 1;
}

KEYBD_DRIVER_EXPORT std::int32_t KeybdDriverGetInfo(std::uint32_t, std::int32_t infoId, void* block)
{
    if (block == nullptr)
        return kbd::BadArgument();

    switch (static_cast<kbd::InfoId>(infoId)) {
        case kbd::InfoId::ToUnicode:
            std::memcpy(block, kbd::kToUnicodeInfo, sizeof(kbd::kToUnicodeInfo));
            return 1;
        case kbd::InfoId::AutoRepeat: {
            const std::int32_t words[4] = {
                autoRepeat.initialDelay.load(std::memory_order_relaxed),
                autoRepeat.repeatRate.load(std::memory_order_relaxed),
                -1,
                -1,
            };
            std::memcpy(block, words, sizeof(words));
            return 1;
        }
        case kbd::InfoId::AutoRepeatSelections:
            std::memcpy(block, kbd::kAutoRepeatSelections, sizeof(kbd::kAutoRepeatSelections));
            return 1;
        default:
            return kbd::BadArgument();
    }
}

KEYBD_DRIVER_EXPORT std::int32_t KeybdDriverSetMode(std::uint32_t, std::int32_t modeId,
                                                    const std::int32_t* settings)
{
    if (settings == nullptr || modeId != kbd::kModeAutoRepeat)
        return kbd::BadArgument();

    autoRepeat.initialDelay.store(kbd::ClampInitialDelay(settings[0]), std::memory_order_relaxed);
    autoRepeat.repeatRate.store(kbd::ClampRepeatRate(settings[1]), std::memory_order_relaxed);
    return 1;
}
