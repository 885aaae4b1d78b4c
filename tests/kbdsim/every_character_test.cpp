// Every character the layout probe saw a way to type, typed by `type` on the
// simulated handheld, comes out as itself: on each layout the probe, the
// typing plan and the driver agree. A driver starts once per process, so
// each layout is typed in a process of its own.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kbdsim/handheld/driver_library.h"
#include "kbdsim/handheld/simulator.h"
#include "kbdsim/layout/probe_process.h"
#include "kbdsim/layout/typing.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {
namespace {

constexpr std::uint32_t kBackspace = 8;  // takes the character before it away

// Every character some way gives, Backspace left out, each once.
std::vector<std::uint32_t> EveryCharacter(const LayoutProbe& probe)
{
    std::set<std::uint32_t> characters;
    for (const Way& way : probe.ways)
        if (way.character != kBackspace)
            characters.insert(way.character);
    return {characters.begin(), characters.end()};
}

[[noreturn]] void Stop(const std::string& why)
{
    std::fputs(why.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

// Runs in the test's own process, and ends it: 0 when every character came
// out as itself.
[[noreturn]] void TypeEveryCharacter(const std::string& layout)
{
    std::string error;
    std::optional<DriverLibrary> library =
        LoadDriverLibrary(LAYOUT_LIBRARY_DIR "/libkbd" + layout + ".so", error);
    if (!library)
        Stop(error);
    LayoutProbeProcess prober(*library, layout);
    const LayoutProbe* probe = prober.Get();
    if (probe == nullptr)
        Stop(prober.Error());
    std::vector<std::uint32_t> text = EveryCharacter(*probe);
    if (text.size() <= 60)
        Stop("only " + QuotedText(text));

    TypingPlan plan = PlanTyping(*probe, text, layout);
    if (!plan.error.empty())
        Stop(plan.error);
    TypeCommand type{text, {}};
    for (const KeyMove& move : plan.moves)
        type.moves.emplace_back(move.key, move.press);
    Simulator simulator(*library);
    simulator.Run(type);
    std::vector<std::uint32_t> typed = simulator.TypedText();
    if (typed != text)
        Stop("typed " + QuotedText(typed) + "\nasked " + QuotedText(text));
    std::_Exit(0);
}

class EveryCharacterTest : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryCharacterTest, IsTypedAsItself)
{
    EXPECT_EXIT(TypeEveryCharacter(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryCharacterTest,
                         ::testing::Values("nordic", "brazil", "latam"));

}  // namespace
}  // namespace kbdsim
