// Key sequences for the translation tests: each step presses, repeats or
// releases one key and names the exact events it must deliver and what it
// must do to the rest of the device on the way.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/virtual_keys.h"

namespace evtest {

// ---------------------------------------------------------------- the words
// What the driver delivers and tells, named as the tables below write it.
// Written here, not taken from the driver's headers, so that the tests check
// the driver's values rather than agree with them.

// The two marks on a virtual-key word: a press the driver makes up beside a
// key's own event, and a key it delivers in its own way.
constexpr std::uint32_t MadeUp(std::uint32_t word)
{
    return 0x01000000 | word;
}
constexpr std::uint32_t Special(std::uint32_t word)
{
    return 0x02000000 | word;
}

// Keys the driver gives roles of its own, by their virtual keys.
constexpr std::uint32_t kLockKey = VK_F10;  // the AltGr-lock key, never delivered
constexpr std::uint32_t kUtilityKey = VK_OEM_8;
constexpr std::uint32_t kChord1 = 0xC1;   // the chord keys: 1 to 11 at 0xC1..0xCB,
constexpr std::uint32_t kChord14 = 0xD3;  // 12 to 14 at 0xD1..0xD3
constexpr std::uint32_t kNoKey = 0xFF;    // what stands for a key the driver keeps to itself

// A key of the numeric pad, by its digit.
constexpr std::uint32_t Pad(std::uint32_t digit)
{
    return VK_NUMPAD0 + digit;
}

// The modes "QZU1:" is told of.
constexpr std::uint32_t kModeCapsLock = 0x64;
constexpr std::uint32_t kModeAltGrLock = 0x69;
constexpr std::uint32_t kModeNumOverlay = 0x6B;

// The display's escapes: its power state and its two settings.
constexpr std::uint32_t kEscapePowerState = 0x1804;
constexpr std::uint32_t kEscapeSetting1 = 0xC0230004;
constexpr std::uint32_t kEscapeSetting2 = 0xC0230008;

// The shared page's words the hot keys use, by offset, and the messages.
constexpr std::uint32_t kSharedAltGrLock = 0x600;     // written by the utility key
constexpr std::uint32_t kSharedChordWindow = 0x1600;  // the window the chord keys tell
constexpr std::uint32_t kMessageChordKey = 0x201;     // WM_LBUTTONDOWN
constexpr std::uint32_t kMessageUtilityKey = 0x400;   // WM_USER

// ---------------------------------------------------------------- the steps

// A scan code as the event tables write it: S(v) is the layout's scan code of
// virtual key v, a plain number stands for itself.
struct Scan {
    constexpr Scan(std::uint32_t literal) : value(literal), lookup(false) {}
    std::uint32_t value;
    bool lookup;
};
constexpr Scan S(std::uint32_t vkey)
{
    Scan scan(vkey);
    scan.lookup = true;
    return scan;
}

struct ExpectedEvent {
    std::uint32_t word;
    Scan scan;
    std::uint32_t flags;
};
constexpr ExpectedEvent Press(std::uint32_t word, Scan scan)
{
    return {word, scan, 0x80};
}
constexpr ExpectedEvent Release(std::uint32_t word, Scan scan)
{
    return {word, scan, 0};
}

// One delivered event.
struct Event {
    std::uint32_t word;
    std::uint32_t scanCode;
    std::uint32_t stateFlags;
    bool operator==(const Event&) const = default;
};
void PrintTo(const Event& event, std::ostream* os);

enum class Action { Down, Up };

struct Step {
    Action action;
    std::uint32_t vkey;
    std::vector<ExpectedEvent> events;
    // What the step does outside the event list, in order, as Effect* below
    // spell it; pulses of the standby event are left out.
    std::vector<std::string> effects;
};
// A press, or an auto-repeat when the key is already down.
inline Step Down(std::uint32_t vkey, std::vector<ExpectedEvent> events,
                 std::vector<std::string> effects = {})
{
    return {Action::Down, vkey, std::move(events), std::move(effects)};
}
inline Step Up(std::uint32_t vkey, std::vector<ExpectedEvent> events,
               std::vector<std::string> effects = {})
{
    return {Action::Up, vkey, std::move(events), std::move(effects)};
}

struct Sequence {
    std::string name;
    std::vector<Step> steps;
};

// The side effects as the steps expect them.
std::string EffectMode(std::uint32_t id, bool on);
std::string EffectEscape(std::uint32_t code, std::int64_t in, std::int32_t value,
                         std::int32_t result);  // in < 0: no input
std::string EffectMessage(std::uint32_t window, std::uint32_t message,
                          const std::string& name = "");
std::string EffectSharedWrite(std::uint32_t offset, std::uint32_t value);

// The modes reported on and off.
inline const std::string kCapsOn = EffectMode(kModeCapsLock, true);
inline const std::string kCapsOff = EffectMode(kModeCapsLock, false);
inline const std::string kLockOn = EffectMode(kModeAltGrLock, true);
inline const std::string kLockOff = EffectMode(kModeAltGrLock, false);
inline const std::string kOverlayOn = EffectMode(kModeNumOverlay, true);
inline const std::string kOverlayOff = EffectMode(kModeNumOverlay, false);

// Translation state as at load, the emulation at its defaults, no trace.
void ResetAll();

// One call of TranslateKeyDown or TranslateKeyUp. Also checks that the call
// wrote no slot at or above its count.
std::vector<Event> Translate(Action action, std::uint32_t vkey);
// The trace since the last call, pulses left out, as Effect* spell it.
std::vector<std::string> TakeEffects();

void RunSteps(const std::vector<Step>& steps);

// For tests that drive translation step by step.
class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
};

// Each sequence from load-time state and a default emulation, after setup.
void RunSequences(const std::vector<Sequence>& sequences, void (*setup)() = nullptr);

}  // namespace evtest
