// Typing by character from the keyboard's state: each case puts the
// simulated handheld into a state with scenario lines, plans the text from
// the state the simulator reports, checks the keys of the plan where the
// case gives them, then types it and checks the characters delivered, or
// checks the refusal. A driver starts once per process, so each case runs
// in a process of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "host/handheld.h"
#include "host/simulated_handheld.h"
#include "host/trace.h"
#include "kbdsim/handheld/driver_library.h"
#include "kbdsim/handheld/simulator.h"
#include "kbdsim/language/key_names.h"
#include "kbdsim/language/parse_line.h"
#include "kbdsim/layout/probe_process.h"
#include "kbdsim/layout/typing.h"
#include "kbdsim/text/utf8.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {
namespace {

// Scenario lines that make each state.
constexpr const char* kCapsLock = "press lshift\npress rshift\nrelease rshift\nrelease lshift";
constexpr const char* kOverlay = "press altgrlock lctrl\nrelease lctrl altgrlock";
constexpr const char* kLetterSwitch = "set letterswitch 1";
constexpr const char* kTappedLock = "tap altgrlock";

struct Case {
    const char* layout;
    std::string state;  // scenario lines, one a line
    const char* text;
    // The plan's keys: a name or number taps the key, with + it is pressed,
    // with - released. Empty: not looked at. For a refusal, what its
    // message holds.
    const char* keys;
    bool refused = false;
};

std::string Both(const char* a, const char* b)
{
    return std::string(a) + "\n" + b;
}

const Case kCases[] = {
    // With no mode on: as before.
    {"nordic", "", "aA", "a lshift+ a lshift-"},
    // Caps Lock: Shift gives the small letter; every layout.
    {"nordic", kCapsLock, "aA", "lshift+ a lshift- a"},
    {"nordic", kCapsLock, "Hello Åsa, é!", ""},
    {"brazil", kCapsLock, "Hello Åsa, é!", ""},
    {"latam", kCapsLock, "Hello Åsa, é!", ""},
    {"latam", kCapsLock, "ñÑ", "lshift+ 58 lshift- 58"},
    // The letter switch: ø and æ on the keys of ö and ä.
    {"nordic", kLetterSwitch, "øæØÆ", "58 75 lshift+ 58 lshift- lshift+ 75 lshift-"},
    {"nordic", kLetterSwitch, "Rødgrød med fløde og æbler på Ærø", ""},
    {"nordic", kLetterSwitch, "öäÖÄ", ""},
    {"nordic", Both(kLetterSwitch, kCapsLock), "ØøÆ", "58 lshift+ 58 lshift- 75"},
    // nordic-dk starts with the switch on; the plan follows it as the driver
    // reads it, also once a set line turns it off.
    {"nordic-dk", "", "øæöä", "58 75 altgrlock 58 altgrlock 75"},
    {"nordic-dk", "set letterswitch 0", "øö", "lctrl+ lalt+ 58 lalt- lctrl- 58"},
    {"nordic-dk", "set letterswitch absent", "øöæä", ""},
    {"nordic-dk", "set letterswitch absent\nset letterswitch 2", "øöæä", ""},
    // The numeric overlay: its digits on its keys; off and on again around
    // the letters it covers.
    {"nordic", kOverlay, "/1", "digit0 digit1"},
    {"nordic", kOverlay, "-", "58"},
    {"nordic", kOverlay, "j",
     "altgrlock+ lctrl+ lctrl- altgrlock- j altgrlock+ lctrl+ lctrl- altgrlock-"},
    {"nordic", kOverlay, "jul 2024", ""},
    {"brazil", kOverlay, "jul 2024", ""},
    {"latam", kOverlay, "jul 2024", ""},
    {"nordic", Both(kOverlay, kCapsLock), "Jul 2024", ""},
    // A tapped AltGr lock is cancelled first.
    {"nordic", kTappedLock, "a", "altgrlock a"},
    {"brazil", kTappedLock, "ação", ""},
    {"latam", Both(kTappedLock, kCapsLock), "¡Olé!", ""},
    // Refusals name the state.
    {"nordic", "press lshift", "a", "cannot type on nordic with key 83 (lshift) held", true},
    {"nordic", kCapsLock, "\U0001F600", "cannot be typed on nordic with Caps Lock on", true},
};

[[noreturn]] void Stop(const std::string& why)
{
    std::fputs(why.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

std::vector<KeyMove> MovesOfKeys(const std::string& keys)
{
    std::vector<KeyMove> moves;
    std::istringstream words(keys);
    for (std::string word; words >> word;) {
        char last = word.back();
        bool one = last == '+' || last == '-';
        std::string name = one ? word.substr(0, word.size() - 1) : word;
        std::optional<std::uint8_t> key = KeyByName(name);
        if (!key)
            key = static_cast<std::uint8_t>(std::stoi(name));
        if (!one || last == '+')
            moves.push_back({*key, true});
        if (!one || last == '-')
            moves.push_back({*key, false});
    }
    return moves;
}

std::string KeysText(const std::vector<KeyMove>& moves)
{
    std::string text;
    for (const KeyMove& move : moves)
        text += " " + std::to_string(move.key) + (move.press ? "+" : "-");
    return text;
}

void RunLines(Simulator& simulator, const std::string& lines)
{
    std::istringstream input(lines);
    for (std::string line; std::getline(input, line);) {
        ParsedLine parsed = ParseLine(line);
        if (!parsed.error.empty() || !parsed.command)
            Stop("bad set-up line " + line + ": " + parsed.error);
        simulator.Run(std::get<HandheldCommand>(*parsed.command));
    }
}

// Runs in the test's own process, and ends it: 0 when the case holds.
[[noreturn]] void RunCase(const Case& c)
{
    std::string error;
    // nordic-dk: the Nordic library with its letter switch on before it starts.
    bool danish = std::string(c.layout) == "nordic-dk";
    std::string file = danish ? "nordic" : c.layout;
    std::optional<DriverLibrary> library =
        LoadDriverLibrary(LAYOUT_LIBRARY_DIR "/libkbd" + file + ".so", error);
    if (!library)
        Stop(error);
    if (danish)
        host::TheHandheld().registry.SetDword(platform::RegistryRoot::CurrentUser,
                                              host::handheld::kLetterSwitchKey,
                                              host::handheld::kLetterSwitchValue, 1);
    LayoutProbeProcess prober(*library, c.layout);
    Simulator simulator(*library);
    host::SetTraceListener([&](const host::TraceRecord& record) { simulator.Observe(record); });
    RunLines(simulator, c.state);
    const LayoutProbe* probe = prober.GetWithModes();
    if (probe == nullptr)
        Stop(prober.Error());

    std::vector<std::uint32_t> text = DecodeUtf8(c.text);
    KeyboardState state = simulator.State();
    TypingPlan plan = PlanTyping(*probe, text, c.layout, state);
    if (c.refused) {
        if (plan.error.find(c.keys) == std::string::npos)
            Stop("refused with '" + plan.error + "'");
        std::_Exit(0);
    }
    if (!plan.error.empty())
        Stop(plan.error);
    if (*c.keys != '\0' && KeysText(plan.moves) != KeysText(MovesOfKeys(c.keys)))
        Stop("keys" + KeysText(plan.moves) + "\nwant" + KeysText(MovesOfKeys(c.keys)));
    TypeCommand type{text, {}};
    for (const KeyMove& move : plan.moves)
        type.moves.emplace_back(move.key, move.press);
    simulator.Run(type);
    std::string wrong = CheckTyped(text, simulator.CommandDelivered(), state);
    if (!wrong.empty())
        Stop(wrong);
    // The modes are left as they were found.
    KeyboardState after = simulator.State();
    if (after.capsLock != state.capsLock || after.numericOverlay != state.numericOverlay)
        Stop("the modes changed");
    std::_Exit(0);
}

// The layout and the text: the state's lines would break the test's name.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.layout << " \"" << c.text << "\"";
}

class PlannerTest : public ::testing::TestWithParam<Case> {};

TEST_P(PlannerTest, TypesTheTextFromTheState)
{
    const Case& c = GetParam();
    SCOPED_TRACE(std::string(c.layout) + " [" + c.state + "] " + c.text);
    EXPECT_EXIT(RunCase(c), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(States, PlannerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string layout = info.param.layout;
                             std::replace(layout.begin(), layout.end(), '-', '_');
                             return layout + "_" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace kbdsim
