// Faults of the platform, one table row each: every start-up step failing in
// turn, every platform call that can fail while keys are translated, and
// every way the controller link can fail the power-on read.
//
// Each row runs the whole driver (start-up, controller, interrupt thread,
// callback and a windowing model that asks for the characters) through the
// same key sequence as a run without the fault. Translation never examines
// what the platform answers, so a fault there must leave the delivered
// events, the recorded state and the characters as they were; only the trace
// lines of the failing service may change. A start-up fault changes what its
// step stands for, and nothing else.
//
// One process holds one driver, so between runs the test puts the module
// state back to its load values and leaves the last run's interrupt thread
// waiting for ever on an interrupt that is no longer bound to it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "chars/chars.h"
#include "core/core.h"
#include "events/events.h"
#include "host/host.h"
#include "host/trace.h"
#include "host/windowing.h"
#include "link/link.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"
#include "tests/driver_state.h"

namespace {

using Lines = std::vector<std::string>;

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%" PRIx32, value);
    return text;
}

// ---------------------------------------------------------------- the key sequence

// Key numbers of the Nordic layout.
enum KeyNumber : std::uint8_t {
    kChordKey = 2,
    kJ = 55,
    kA = 49,
    kOe = 58,  // ö, also display-adjust key 3
    kComma = 72,
    kPeriod = 73,
    kAe = 75,  // ä, also display-adjust key 4
    kLeftShift = 83,
    kRightShift = 92,
    kLeftAlt = 101,
    kLeftCtrl = 114,
    kAltGrLock = 120,
    kUtilityKey = 127,
};
constexpr std::uint8_t kReleaseBit = 0x80;

struct Step {
    enum Kind { Press, Release, Tap, Wait, PowerOff, PowerOn } kind;
    std::vector<std::uint8_t> keys;
    std::uint64_t ms = 0;
};
Step Press(std::vector<std::uint8_t> keys)
{
    return {Step::Press, std::move(keys)};
}
Step Release(std::vector<std::uint8_t> keys)
{
    return {Step::Release, std::move(keys)};
}
Step Tap(std::vector<std::uint8_t> keys)
{
    return {Step::Tap, std::move(keys)};
}
Step Wait(std::uint64_t ms)
{
    return {Step::Wait, {}, ms};
}
Step PowerOff()
{
    return {Step::PowerOff, {}};
}
Step PowerOn()
{
    return {Step::PowerOn, {}};
}

// A power cycle, then something of everything that reaches the platform
// during translation: Caps Lock reports, the AltGr lock held and tapped, the
// numeric overlay, display hot keys pressed and auto-repeated, the utility
// key, a chord key and the letter-switch keys. The power cycle comes first:
// at power-on the driver reads the controller directly, and would collect
// the codes that a driver without "SPI1:" left waiting.
// clang-format off
const std::vector<Step> kSequence = {
    PowerOff(), PowerOn(),
    Tap({kA}),
    Press({kLeftShift}), Press({kRightShift}), Release({kRightShift}), Release({kLeftShift}),
    Tap({kAltGrLock, kOe}),
    Tap({kOe, kAe}),
    Press({kAltGrLock}), Press({kLeftCtrl}), Release({kLeftCtrl}), Release({kAltGrLock}),
    Tap({kJ}),
    Press({kAltGrLock}), Press({kLeftCtrl}), Release({kLeftCtrl}), Release({kAltGrLock}),
    Press({kLeftAlt}), Tap({kComma, kPeriod, kOe, kAe}),
    Press({kPeriod}), Wait(600), Release({kPeriod}), Release({kLeftAlt}),
    Tap({kUtilityKey}),
    Tap({kChordKey}),
    Tap({kA}),
};
// clang-format on

// ---------------------------------------------------------------- one run

struct Event {
    std::uint32_t word, scanCode, flags;
    bool operator==(const Event&) const = default;
};
void PrintTo(const Event& event, std::ostream* os)
{
    *os << (event.flags ? "press " : "release ") << Hex(event.word) << ", " << Hex(event.scanCode);
}

// What the windowing model got for one event.
struct Character {
    std::uint32_t result, count, character, shiftState;
    bool operator==(const Character&) const = default;
};
void PrintTo(const Character& c, std::ostream* os)
{
    *os << "result " << c.result << " char " << Hex(c.character) << " shift " << Hex(c.shiftState);
}

// The windowing subsystem: it takes every key event and asks for its
// character at once, with the windowing model, as the platform does.
struct Windowing {
    std::mutex lock;
    std::vector<Event> events;
    std::vector<Character> characters;
    host::Windowing model{KeybdDriverVKeyToUnicode};

    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        events.clear();
        characters.clear();
        model = host::Windowing{KeybdDriverVKeyToUnicode};
    }
};
Windowing windowing;

void Callback(std::uint32_t word, std::uint32_t scanCode, std::uint32_t flags)
{
    std::lock_guard<std::mutex> guard(windowing.lock);
    windowing.events.push_back({word, scanCode, flags});
    if (std::optional<host::CharacterAnswer> answer =
            host::TakeKeyEvent(windowing.model, word, flags))
        windowing.characters.push_back(
            {answer->result, answer->count, answer->characters[0], answer->shiftStates[0]});
}

// " 0x90 0x11 ...": bytes of a transaction or a frame.
std::string Bytes(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    for (std::uint8_t byte : bytes)
        text += " " + Hex(byte);
    return text;
}

// One trace line with what matters of it; "kind ..." so that lines can be
// told apart by kind.
std::string Describe(const host::TraceBody& body)
{
    return std::visit(
        [](const auto& line) -> std::string {
            using Line = std::decay_t<decltype(line)>;
            std::string kind = host::TraceKindName(line);
            if constexpr (std::is_same_v<Line, host::ModeLine>) {
                return kind + " " + Hex(line.id) + (line.on ? " on" : " off");
            } else if constexpr (std::is_same_v<Line, host::EscapeLine>) {
                return kind + " " + Hex(line.code) + " in " +
                       (line.in ? std::to_string(*line.in) : "none") + " value " +
                       std::to_string(line.value) + " result " + std::to_string(line.result);
            } else if constexpr (std::is_same_v<Line, host::MessageLine>) {
                return kind + " " + Hex(line.msg) + " to " + Hex(line.hwnd) +
                       (line.delivered ? "" : " undelivered");
            } else if constexpr (std::is_same_v<Line, host::RegisterLine>) {
                return kind + " " + Hex(line.addr) + " = " + Hex(line.value);
            } else if constexpr (std::is_same_v<Line, host::SpiLine>) {
                return kind + Bytes(line.in) + " ->" + Bytes(line.out) +
                       (line.ok ? " ok" : " failed");
            } else if constexpr (std::is_same_v<Line, host::FrameLine>) {
                return kind + Bytes(line.sent) + " /" + Bytes(line.received);
            } else if constexpr (std::is_same_v<Line, host::ThreadLine>) {
                return kind + " " + std::to_string(line.priority) + (line.ok ? " ok" : " failed");
            } else {
                return kind;
            }
        },
        body);
}

Lines TakeTrace()
{
    Lines lines;
    for (const host::TraceRecord& record : host::TakeTrace())
        lines.push_back(Describe(record.body));
    return lines;
}

// Every field of the translation record, and the pending repeat.
Lines RecordedState()
{
    const kbd::TranslationState& t = kbd::translation;
    Lines words;
    auto add = [&words](const std::string& name, std::uint32_t value) {
        words.push_back(name + " " + Hex(value));
    };
    auto addPair = [&add](const std::string& name, const kbd::SidePair& pair) {
        add(name + ".left", pair[kbd::Side::Left]);
        add(name + ".right", pair[kbd::Side::Right]);
    };
    addPair("shiftHeld", t.shiftHeld);
    addPair("ctrlHeld", t.ctrlHeld);
    addPair("altHeld", t.altHeld);
    addPair("altReported", t.altReported);
    add("altRestored", t.altRestored);
    addPair("shiftSent", t.shiftSent);
    add("backSent", t.backSent);
    for (std::uint32_t i = 0; i < std::size(t.arrowSent); ++i)
        add("arrowSent[" + std::to_string(i) + "]", t.arrowSent[i]);
    for (std::uint32_t i = 0; i < std::size(t.adjustKeySent); ++i)
        add("adjustKeySent[" + std::to_string(i) + "]", t.adjustKeySent[i]);
    for (std::uint32_t i = 0; i < std::size(t.chordKeyHeld); ++i)
        add("chordKeyHeld[" + std::to_string(i) + "]", t.chordKeyHeld[i]);
    add("altGrLock", t.altGrLock.load());
    add("lockSetByPress", t.lockSetByPress);
    add("lockOneShot", t.lockOneShot);
    add("lockKeyHeld", t.lockKeyHeld);
    add("numOverlay", t.numOverlay.load());
    add("overlayKeyHeld", t.overlayKeyHeld);
    add("capsLockOn", t.capsLockOn);
    add("utilityKeyWoke", t.utilityKeyWoke);
    add("repeatState", static_cast<std::uint32_t>(kbd::core.repeatState.load()));
    return words;
}

// The driver as at load and the handheld at its defaults. The interrupt
// thread of an earlier run is left waiting on an interrupt that no longer
// reaches it: its last key was released, so it waits without a time-out.
void ResetDriver()
{
    platform::BindInterrupt(kbd::kKeyboardSysIntr,
                            platform::CreateEventObject(false, false, nullptr));
    host::ResetEmulation();
    kbd::test::ResetDriverState(kbd::test::StartUp::Forget);
    windowing.Clear();
}

constexpr std::uint32_t kChordWindow = 0x4321;
constexpr const char* kLetterSwitchKey = "SOFTWARE\\QZ";
constexpr const char* kLetterSwitchValue = "NRDkbswitch";

// What every run starts from: a window to tell of chord keys, a keyboard
// setting to send, and the letter switch configured off.
void CommonSetUp()
{
    host::TheHandheld().sharedPage.Write32(kbd::kSharedChordWindow, kChordWindow);
    host::TheHandheld().sharedPage.Write16(kbd::kSharedKeyboardSetting, 0x1234);
    host::TheHandheld().registry.SetDword(platform::RegistryRoot::CurrentUser, kLetterSwitchKey,
                                          kLetterSwitchValue, 0);
}

struct Outcome {
    Lines stateAtLoad;
    std::int32_t startResult = 0;
    std::vector<Event> startEvents;
    Lines startTrace;
    std::vector<Event> events;
    std::vector<Character> characters;
    Lines trace;
    Lines state;
};

void Interrupt(const std::vector<std::uint8_t>& codes)
{
    host::TheHandheld().controller.Queue(codes);
    host::RaiseInterrupt(host::kKeyboardInterrupt);
    host::WaitUntilIdle();
}

void Perform(const Step& step)
{
    switch (step.kind) {
        case Step::Press:
            Interrupt(step.keys);
            break;
        case Step::Release: {
            std::vector<std::uint8_t> codes;
            for (std::uint8_t key : step.keys)
                codes.push_back(static_cast<std::uint8_t>(key | kReleaseBit));
            Interrupt(codes);
            break;
        }
        case Step::Tap:
            for (std::uint8_t key : step.keys) {
                Interrupt({key});
                Interrupt({static_cast<std::uint8_t>(key | kReleaseBit)});
            }
            break;
        case Step::Wait:
            host::AdvanceTime(step.ms);
            break;
        case Step::PowerOff:
            KeybdDriverPowerHandler(1);
            break;
        case Step::PowerOn:
            KeybdDriverPowerHandler(0);
            break;
    }
}

template <typename T>
std::vector<T> Take(std::vector<T>& from)
{
    std::lock_guard<std::mutex> guard(windowing.lock);
    std::vector<T> taken;
    taken.swap(from);
    return taken;
}

// Start-up and the key sequence, with `prepare` applied after the common
// set-up and before the start.
Outcome RunSequence(void (*prepare)())
{
    ResetDriver();
    CommonSetUp();
    if (prepare != nullptr)
        prepare();

    Outcome run;
    run.stateAtLoad = RecordedState();
    run.startResult = KeybdDriverInitializeEx(Callback);
    host::WaitUntilIdle();
    run.startEvents = Take(windowing.events);
    run.startTrace = TakeTrace();

    for (const Step& step : kSequence)
        Perform(step);
    host::WaitUntilIdle();

    run.events = Take(windowing.events);
    run.characters = Take(windowing.characters);
    run.trace = TakeTrace();
    run.state = RecordedState();
    return run;
}

// The lines of a trace that are not of the given kinds.
Lines Without(const Lines& lines, const std::vector<std::string>& kinds)
{
    Lines kept;
    for (const std::string& line : lines) {
        std::string kind = line.substr(0, line.find(' '));
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
            kept.push_back(line);
    }
    return kept;
}

Lines Only(const Lines& lines, const std::vector<std::string>& kinds)
{
    Lines kept;
    for (const std::string& line : lines) {
        std::string kind = line.substr(0, line.find(' '));
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
            kept.push_back(line);
    }
    return kept;
}

const Outcome& Baseline()
{
    static const Outcome* baseline = new Outcome(RunSequence(nullptr));
    return *baseline;
}

// ---------------------------------------------------------------- faults during translation

struct TranslationFault {
    const char* name;
    void (*setUp)();  // for the run without the fault as well
    void (*fault)();
    std::vector<std::string> affected;  // the trace kinds that may change
};

void RemoteAccessActiveWithQzutil()
{
    host::TheHandheld().remoteAccess.SetActiveConnections(1);
    host::TheHandheld().windows.SetQzutilPresent(true);
}

// clang-format off
const TranslationFault kTranslationFaults[] = {
    {"UtilityDriverAbsent", nullptr,
     [] { host::TheHandheld().utility.SetPresent(false); }, {"mode"}},
    {"DisplayEscapesFail", nullptr,
     [] { host::SetFault(&host::Faults::displayFails, true); }, {"escape"}},
    {"QzutilWindowAbsent", RemoteAccessActiveWithQzutil,
     [] { host::TheHandheld().windows.SetQzutilPresent(false); }, {"message"}},
    {"ChordWindowGone", nullptr,
     [] { host::TheHandheld().windows.SetSharedPresent(false); }, {"message"}},
    {"LetterSwitchKeyMissing", nullptr,
     [] { host::TheHandheld().registry.DeleteKey(platform::RegistryRoot::CurrentUser, kLetterSwitchKey); }, {}},
    {"LetterSwitchValueMissing", nullptr,
     [] { host::TheHandheld().registry.DeleteValue(platform::RegistryRoot::CurrentUser, kLetterSwitchKey,
                                                   kLetterSwitchValue); }, {}},
    // The controller link failing at the power-on read: the read gives up
    // with nothing collected, and no key is made of what never came.
    {"ControllerBusyStuck", nullptr,
     [] { host::SetFault(&host::Faults::busyStuck, true); }, {"frame", "stall"}},
    {"ControllerBusyStuckMidFrame", nullptr,
     [] { host::SetFault(&host::Faults::busyStuckAfterBytes, 1); }, {"frame", "stall"}},
    {"ControllerAnnouncesMore", nullptr,
     [] { host::SetFault(&host::Faults::announcedCount, 3); }, {"frame"}},
    {"SspClockStopped", nullptr,
     [] { host::SetFault(&host::Faults::clockStopped, true); }, {"frame", "stall"}},
    {"SspByteLost", nullptr,
     [] { host::SetFault(&host::Faults::bytesUntilLost, 2); }, {"frame", "stall"}},
    {"SspTransmitFifoFull", nullptr,
     [] { host::SetFault(&host::Faults::transmitFull, true); }, {"frame", "stall"}},
    {"SspReceiveNoise", nullptr,
     [] { host::SetFault(&host::Faults::receiveNoise, true); }, {"frame", "stall"}},
    {"SspStaleBytes", nullptr,
     [] { host::TheHandheld().controller.LeaveInReceiveFifo({0x3C, 0x3C, 0x3C, 0x3C}); }, {}},
    {"LetterSwitchValueTooLong", nullptr,
     [] { host::TheHandheld().registry.SetBinary(platform::RegistryRoot::CurrentUser, kLetterSwitchKey,
                                                 kLetterSwitchValue, {1, 1, 1, 1, 1, 1, 1, 1}); }, {}},
};
// clang-format on

void PrintTo(const TranslationFault& row, std::ostream* os)
{
    *os << row.name;
}

class TranslationFaults : public ::testing::TestWithParam<TranslationFault> {};

// The row's set-up and fault, reachable through a plain function pointer.
const TranslationFault* current;

TEST_P(TranslationFaults, ChangeNothingButTheirOwnTraceLines)
{
    current = &GetParam();
    Outcome without = RunSequence([] {
        if (current->setUp)
            current->setUp();
    });
    Outcome with = RunSequence([] {
        if (current->setUp)
            current->setUp();
        current->fault();
    });

    // The sequence reached the letter switch: Ö typed (Caps Lock is on by
    // then), the switch read from the registry as off.
    ASSERT_NE(std::find_if(without.characters.begin(), without.characters.end(),
                           [](const Character& c) { return c.character == 0xD6; }),
              without.characters.end());
    EXPECT_EQ(with.startResult, without.startResult);
    EXPECT_EQ(with.startEvents, without.startEvents);
    EXPECT_EQ(with.events, without.events);
    EXPECT_EQ(with.state, without.state);
    EXPECT_EQ(with.characters, without.characters);
    EXPECT_EQ(Without(with.trace, current->affected), Without(without.trace, current->affected));
    // The fault did happen: the failing service's own lines changed.
    if (!current->affected.empty()) {
        EXPECT_NE(Only(with.trace, current->affected), Only(without.trace, current->affected));
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, TranslationFaults, ::testing::ValuesIn(kTranslationFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- faults at start-up

struct StartUpFault {
    const char* name;
    void (*fault)();
    std::int32_t result;     // of KeybdDriverInitializeEx
    bool announced;          // the start-up call (0x10000, 0, 0) was made
    const char* threadLine;  // the priority set, or nullptr when no thread was made
    bool keysWork;           // key events and characters as without the fault
};

// clang-format off
const StartUpFault kStartUpFaults[] = {
//   name                        fault                                                                 result announced thread                keys
    {"GpioWindowNotMapped",      [] { host::SetFault(&host::Faults::mappingsUntilFailure, 1); },       1,     false,    "thread 145 ok",      false},
    {"SharedPageNotMapped",      [] { host::SetFault(&host::Faults::mappingsUntilFailure, 2); },       1,     false,    "thread 145 ok",      false},
    {"StandbyEventNotCreated",   [] { host::SetFault(&host::Faults::namedEventCreationFails, true); }, 1,     false,    "thread 145 ok",      false},
    {"SpiDriverAbsent",          [] { host::TheHandheld().spi.SetPresent(false); },                    1,     false,    "thread 145 ok",      false},
    {"ControlWindowNotMapped",   [] { host::SetFault(&host::Faults::mappingsUntilFailure, 3); },       1,     false,    "thread 145 ok",      true},
    {"ThreadNotCreated",         [] { host::SetFault(&host::Faults::threadCreationFails, true); },     0,     true,     nullptr,              false},
    {"PriorityNotSet",           [] { host::SetFault(&host::Faults::threadPriorityFails, true); },     0,     true,     "thread 145 failed",  true},
    {"PriorityValueMalformed",   [] { host::TheHandheld().registry.SetBinary(platform::RegistryRoot::LocalMachine,
                                                                             kbd::kPriorityKey, "Priority256", {100}); },
                                                                                                       1,     true,     "thread 145 ok",      true},
};
// clang-format on

void PrintTo(const StartUpFault& row, std::ostream* os)
{
    *os << row.name;
}

class StartUpFaults : public ::testing::TestWithParam<StartUpFault> {};

TEST_P(StartUpFaults, ChangeWhatTheirStepStandsFor)
{
    const StartUpFault& row = GetParam();
    const Outcome& without = Baseline();
    Outcome with = RunSequence(row.fault);

    EXPECT_EQ(with.startResult, row.result);
    EXPECT_EQ(with.startEvents, row.announced ? without.startEvents : std::vector<Event>{});
    Lines threadLines = Only(with.startTrace, {"thread"});
    EXPECT_EQ(threadLines, row.threadLine ? Lines{row.threadLine} : Lines{});
    // The setting goes to the controller only with the start-up call.
    EXPECT_EQ(Only(with.startTrace, {"spi"}).size(), row.announced ? 1u : 0u);

    if (row.keysWork) {
        EXPECT_EQ(with.events, without.events);
        EXPECT_EQ(with.characters, without.characters);
        EXPECT_EQ(with.state, without.state);
    } else {
        EXPECT_EQ(with.events, std::vector<Event>{});
        EXPECT_EQ(with.characters, std::vector<Character>{});
        EXPECT_EQ(with.state, with.stateAtLoad);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, StartUpFaults, ::testing::ValuesIn(kStartUpFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
