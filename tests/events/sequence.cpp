/*
 * Runs scripted key presses and releases through the driver's translation and compares both
 * results: the key events it returns and the effects it leaves in the host trace. RunSequences
 * resets everything before each sequence and passes its steps to RunSteps, which calls Translate
 * and then TakeEffects for every step. Effects are compared as text, and the same Effect functions
 * build the expected and the actual lines. The hardware start-up happens once per program, so the
 * resets keep it.
 */
#include "tests/events/sequence.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <type_traits>
#include <variant>

#include "events/events.h"
#include "host/host.h"
#include "host/trace.h"
#include "layouts/tables.h"
#include "link/link.h"
#include "tests/driver_state.h"

namespace evtest {

namespace {

// The driver's windows are mapped once for the whole test program, as at
// the handheld's start-up; nothing unmaps them.
class HardwareEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The emulated device must be in its initial state before the driver starts on it.
        host::ResetEmulation();
        ASSERT_NE(kbd::StartHardware(), 0u);
        ASSERT_TRUE(kbd::SharedPageMapped());
    }
};
// The initializer runs before main and registers the environment, which googletest then owns and
// deletes. The variable itself is never read.
[[maybe_unused]] ::testing::Environment* const kHardware =
    ::testing::AddGlobalTestEnvironment(new HardwareEnvironment);

// Fills unused list slots, so that a write past the returned count shows up.
constexpr std::uint32_t kSentinel = 0xDEADBEEF;

std::string Hex(std::uint32_t value)
{
    // Needs 11 characters at most: the prefix, eight digits and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "0x%" PRIx32, value);
    return text;
}

std::string Describe(const host::TraceBody& body)
{
    return std::visit(
        [](const auto& line) -> std::string {
            using Line = std::decay_t<decltype(line)>;
            if constexpr (std::is_same_v<Line, host::ModeLine>) {
                return EffectMode(line.id, line.on);
            } else if constexpr (std::is_same_v<Line, host::EscapeLine>) {
                // An escape without input becomes -1. Widening to 64 bits keeps a real input from
                // being mistaken for it.
                return EffectEscape(line.code, line.in ? std::int64_t{*line.in} : -1, line.value,
                                    line.result);
            } else if constexpr (std::is_same_v<Line, host::MessageLine>) {
                std::string text = EffectMessage(line.hwnd, line.msg, line.name);
                // The suffix matches no string from EffectMessage, so an undelivered message fails
                // the step.
                return line.delivered ? text : text + " (undelivered)";
            } else if constexpr (std::is_same_v<Line, host::RegisterLine>) {
                return "write " + Hex(line.addr) + " = " + std::to_string(line.value);
            } else {
                return host::TraceKindName(line);
            }
        },
        body);
}

Event Resolve(const ExpectedEvent& expected)
{
    // Scan codes marked for lookup come from the table of the layout under test, so one sequence
    // can serve several layouts; the others are compared literally.
    std::uint32_t scan = expected.scan.lookup
                             ? kbd::VKeyToScanCode(kbd::kLayout, expected.scan.value)
                             : expected.scan.value;
    return {expected.word, scan, expected.flags};
}

}  // namespace

void PrintTo(const Event& event, std::ostream* os)
{
    *os << (event.stateFlags == 0x80 ? "press "
            : event.stateFlags == 0  ? "release "
                                     : "flags ")
        << Hex(event.word) << ", " << Hex(event.scanCode);
    if (event.stateFlags != 0x80 && event.stateFlags != 0)
        *os << " " << Hex(event.stateFlags);
}

std::string EffectMode(std::uint32_t id, bool on)
{
    return "mode " + Hex(id) + (on ? " on" : " off");
}

std::string EffectEscape(std::uint32_t code, std::int64_t in, std::int32_t value,
                         std::int32_t result)
{
    // Any negative input prints as "none", not just -1.
    return "escape " + Hex(code) + " in " + (in < 0 ? "none" : std::to_string(in)) + " value " +
           std::to_string(value) + " result " + std::to_string(result);
}

std::string EffectMessage(std::uint32_t window, std::uint32_t message, const std::string& name)
{
    std::string text = "message " + Hex(message) + " to " + Hex(window);
    return name.empty() ? text : text + " " + name;
}

std::string EffectSharedWrite(std::uint32_t offset, std::uint32_t value)
{
    return "write " + Hex(kbd::kSharedPageBase + offset) + " = " + std::to_string(value);
}

void ResetAll()
{
    host::ResetEmulation();
    // Keeps the start-up, since the mapped windows are not set up again between tests.
    kbd::test::ResetDriverState(kbd::test::StartUp::Keep);
    // Discards what the resets themselves may have traced, so the first step starts with an empty
    // trace.
    host::TakeTrace();
}

std::vector<Event> Translate(Action action, std::uint32_t vkey)
{
    kbd::KeyEventList list;
    for (std::uint32_t i = 0; i < kbd::kKeyEventListSize; ++i) {
        list.vkeys[i] = kSentinel;
        list.scanCodes[i] = kSentinel;
        list.stateFlags[i] = kSentinel;
    }
    // The scan code passed in belongs to the key itself; the flags are 0x80 for a press and 0 for
    // a release.
    std::uint32_t scan = kbd::VKeyToScanCode(kbd::kLayout, vkey);
    std::int32_t count =
        action == Action::Down
            ? kbd::TranslateKeyDown(vkey, scan, 0x80, list.vkeys, list.scanCodes, list.stateFlags)
            : kbd::TranslateKeyUp(vkey, scan, 0, list.vkeys, list.scanCodes, list.stateFlags);

    std::int32_t limit = action == Action::Down ? kbd::kMaxKeyDownEvents : kbd::kMaxKeyUpEvents;
    EXPECT_GE(count, 0);
    EXPECT_LE(count, limit);
    std::vector<Event> events;
    // Walks the full list and not just the returned events. With a count of 2, slots 0 and 1 are
    // collected and all later ones must still hold the sentinel. The fixed bound also prevents
    // reading past the arrays if the count is too large.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(kbd::kKeyEventListSize); ++i) {
        if (i < count) {
            events.push_back({list.vkeys[i], list.scanCodes[i], list.stateFlags[i]});
        } else {
            EXPECT_EQ(list.vkeys[i], kSentinel) << "slot " << i << " written";
            EXPECT_EQ(list.scanCodes[i], kSentinel) << "slot " << i << " written";
            EXPECT_EQ(list.stateFlags[i], kSentinel) << "slot " << i << " written";
        }
    }
    return events;
}

std::vector<std::string> TakeEffects()
{
    std::vector<std::string> effects;
    for (const host::TraceRecord& record : host::TakeTrace()) {
        // Every key down traces a pulse, so it is left out here and has a test of its own.
        if (!std::holds_alternative<host::PulseLine>(record.body))
            effects.push_back(Describe(record.body));
    }
    return effects;
}

void RunSteps(const std::vector<Step>& steps)
{
    // There is no reset here: keys held and modes carry over, so a test can change the device
    // between two calls.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " +
                     (step.action == Action::Down ? "down " : "up ") + Hex(step.vkey));

        std::vector<Event> expected;
        for (const ExpectedEvent& event : step.events)
            expected.push_back(Resolve(event));

        // The translation has to run before the effects are taken. Both checks let the test go on,
        // so one run shows all failing steps.
        EXPECT_EQ(Translate(step.action, step.vkey), expected);
        EXPECT_EQ(TakeEffects(), step.effects);
    }
}

void RunSequences(const std::vector<Sequence>& sequences, void (*setup)())
{
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        ResetAll();
        // Runs after the reset, which would otherwise undo the device state it prepares.
        if (setup != nullptr)
            setup();
        RunSteps(sequence.steps);
    }
}

}  // namespace evtest
