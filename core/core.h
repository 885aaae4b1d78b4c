// The driver core: the exported information, settings, start-up and power
// functions, and the interrupt thread with auto-repeat.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/keyboard_driver.h"
#include "platform/platform.h"

namespace kbd {

// Written by KeybdDriverSetMode, read by the interrupt thread whenever it
// computes a wait; each word whole, the pair not as one. Each stands alone
// (a new delay with the old rate is a setting the caller could have made),
// and neither publishes other data: relaxed order.
struct AutoRepeatSettings {
    std::atomic<std::int32_t> initialDelay{500};
    std::atomic<std::int32_t> repeatRate{20};
};
extern AutoRepeatSettings autoRepeat;

inline constexpr std::int32_t kMinInitialDelay = 250;
inline constexpr std::int32_t kMaxInitialDelay = 1000;
inline constexpr std::int32_t kMinRepeatRate = 2;
inline constexpr std::int32_t kMaxRepeatRate = 30;

// Where auto-repeat stands, kept as one 32-bit word.
enum class RepeatStateValue : std::uint32_t {
    RepeatIdle = 0,    // nothing to repeat
    RepeatDelay = 1,   // a key went down: the initial delay runs
    RepeatActive = 2,  // repeating, one event per period
    RepeatResume = 3,  // an interrupt cut a wait short: what was left of it runs
};

inline constexpr std::uint32_t kKeyboardSysIntr = 29;
inline constexpr std::int32_t kDefaultThreadPriority = 145;
inline constexpr const char* kPriorityKey = "\\Drivers\\BuiltIn\\KeyBd";

// The most recent key press, exactly as it went to TranslateKeyDown.
struct RepeatKey {
    std::uint32_t vkey;
    std::uint32_t scanCode;
    std::uint32_t keyStateFlags;
};

// Everything the core keeps. repeatState is shared by the interrupt thread
// and the power handler without a lock. It stands alone: the power handler
// only ever stores RepeatIdle and reads nothing beside it, and repeatKey is
// written and read by the interrupt thread alone, so the state publishes no
// other data and relaxed order serves. The callback is stored before the
// interrupt thread is created, which orders it before all the thread does.
struct CoreState {
    std::atomic<RepeatStateValue> repeatState{RepeatStateValue::RepeatIdle};
    RepeatKey repeatKey{};
    KeyEventCallback callback = nullptr;
    std::atomic<std::uint32_t> started{0};
    platform::Handle interruptThread = nullptr;
};
extern CoreState core;

std::uint32_t InterruptThread(void* argument);

}  // namespace kbd
