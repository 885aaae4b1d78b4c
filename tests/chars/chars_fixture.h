// The windowing model fed key events straight through the driver's export,
// one call at a time, each event as the test gives it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <ostream>

#include "chars/chars.h"
#include "events/events.h"
#include "host/host.h"
#include "host/windowing.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"
#include "platform/virtual_keys.h"
#include "tests/driver_state.h"

namespace kbd::test {

// What an output slot holds before a call: seeing it afterwards means the
// call did not write there.
inline constexpr std::uint32_t kUntouched = host::kUnwritten;
inline constexpr std::uint32_t kNone = kNoCharacter;

// Key events as the windowing subsystem sends them.
inline constexpr std::uint32_t Down = KeyStateDownFlag;
inline constexpr std::uint32_t Again = KeyStateDownFlag | KeyStatePrevDownFlag;
inline constexpr std::uint32_t Up = 0;

// Shift-state bits, by the keys that set them.
inline constexpr std::uint32_t kNoChar = KeyShiftNoCharacterFlag;
inline constexpr std::uint32_t kEntry = KeyShiftNoCharacterFlag | 0x2000;  // Alt+number entry
inline constexpr std::uint32_t kCaps = KeyShiftCapitalFlag;
inline constexpr std::uint32_t kLShift = KeyShiftAnyShiftFlag | KeyShiftLeftShiftFlag;
inline constexpr std::uint32_t kRShift = KeyShiftAnyShiftFlag | KeyShiftRightShiftFlag;
inline constexpr std::uint32_t kLCtrl = KeyShiftAnyCtrlFlag | KeyShiftLeftCtrlFlag;
inline constexpr std::uint32_t kRCtrl = KeyShiftAnyCtrlFlag | KeyShiftRightCtrlFlag;
inline constexpr std::uint32_t kLAlt = KeyShiftAnyAltFlag | KeyShiftLeftAltFlag;
inline constexpr std::uint32_t kRAlt = KeyShiftAnyAltFlag | KeyShiftRightAltFlag;

// A number as the cases write it, for the names parameterised cases show:
// without a PrintTo of its own, GoogleTest shows a case's raw bytes, padding
// and pointers included, and the test's name changes from build to build.
struct Hex {
    std::uint32_t value;
};
inline std::ostream& operator<<(std::ostream& os, Hex hex)
{
    const auto flags = os.flags();
    os << "0x" << std::hex << std::uppercase << hex.value;
    os.flags(flags);
    return os;
}

enum class Accent { Any, Idle, Pending, Composing, Broken };

inline Accent CurrentAccent()
{
    std::uint32_t state = deadKeys.word.load();
    bool pending = (state & kDeadKeyPending) != 0;
    bool started = (state & kCompositionStarted) != 0;
    if (!pending)
        return started ? Accent::Broken : Accent::Idle;
    return started ? Accent::Composing : Accent::Pending;
}

// The index of the most recently recognised accent.
inline std::uint32_t AccentIndex()
{
    return deadKeys.word.load() & kDeadKeyIndexMask;
}

// One call and what the driver wrote.
struct Outcome {
    std::uint32_t result;
    std::uint32_t count;
    std::uint32_t character;
    std::uint32_t shiftState;
    std::uint32_t secondCharacter;
    std::uint32_t secondShiftState;
};

// One key event and what it must give: the character slot (kUntouched when
// the call must not write it), the shift-state word without its low byte,
// and, where it matters, the accent afterwards.
struct Step {
    std::uint32_t vkey;
    std::uint32_t event;
    std::uint32_t character;
    std::uint32_t flags;
    Accent accent = Accent::Any;
};

class CharsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetEmulation();
        ResetDriverState(StartUp::Keep);
        windowing = host::Windowing{KeybdDriverVKeyToUnicode};
    }

    void TearDown() override { ResetDriverState(StartUp::Keep); }

    Outcome Send(std::uint32_t vkey, std::uint32_t event)
    {
        host::CharacterAnswer answer =
            host::RequestCharacter(windowing, {.vk = vkey, .event = event});
        return {answer.result,         answer.count,         answer.characters[0],
                answer.shiftStates[0], answer.characters[1], answer.shiftStates[1]};
    }

    std::uint32_t Press(std::uint32_t vkey) { return Send(vkey, Down).character; }
    void Release(std::uint32_t vkey) { Send(vkey, Up); }
    void Tap(std::uint32_t vkey)
    {
        Send(vkey, Down);
        Send(vkey, Up);
    }

    void Run(std::initializer_list<Step> steps)
    {
        int number = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(::testing::Message() << "step " << number++ << ": vkey 0x" << std::hex
                                              << step.vkey << " event 0x" << step.event);
            Outcome out = Send(step.vkey, step.event);
            EXPECT_EQ(out.result, 0u);
            EXPECT_EQ(out.count, 1u);
            EXPECT_EQ(out.character, step.character);
            EXPECT_EQ(out.shiftState & ~0xFFu, step.flags);
            EXPECT_EQ(out.secondCharacter, kUntouched);
            EXPECT_EQ(out.secondShiftState, kUntouched);
            if (step.accent != Accent::Any) {
                EXPECT_EQ(CurrentAccent(), step.accent);
            }
        }
    }

    host::Windowing windowing{KeybdDriverVKeyToUnicode};
    // The model's blocks, which tests set up and look into.
    std::array<std::uint8_t, kKeyStateArraySize>& keyState = windowing.keyState;
    ToUnicodeInfo& info = windowing.info;
};

}  // namespace kbd::test
