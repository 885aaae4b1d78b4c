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

namespace evtest {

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
