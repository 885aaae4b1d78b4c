// kbdsim's scenario language on arbitrary text, and its cost on text of any
// length: every line of the input is parsed as a scenario and as a live
// session would parse it, a type line's text is planned on the Nordic
// layout, and then the input is made into one long line, at two lengths
// eight times apart, whose parse and plan must allocate about eight times as
// much, not the square of it.
//
// The input's first line is the start of the long line ("tap", "type",
// "expect typed \""), and the rest is repeated after it: so the long line
// stays a line of that command, as a person or a script would write it.
// The bytes allocated, which the sanitizer's hooks count exactly, tell a
// copy that grows with what came before at any length, and they are the
// same on every run, however busy the machine. Time is not counted here: a
// test that times itself fails when the machine is busy. The benchmarks
// time one long line against the same text in short lines
// (tools/bench.sh).

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz/check.h"
#include "host/host.h"
#include "kbdsim/handheld/driver_library.h"
#include "kbdsim/language/key_lookup.h"
#include "kbdsim/language/parse_line.h"
#include "kbdsim/layout/key_labels.h"
#include "kbdsim/layout/probing.h"
#include "kbdsim/layout/typing.h"
#include "platform/keyboard_driver.h"

namespace {

using fuzz::Check;

// The long line's shorter length: for its parse, and, far shorter, for the
// plan of a type line's text, whose every character costs a search of the
// ways. The longer length is eight times as much.
constexpr std::size_t kShortLine = 8192;
constexpr std::size_t kShortText = 256;
constexpr std::size_t kLonger = 8;
// What eight times the length may allocate: vectors and strings that double
// as they grow allocate up to twice what they hold, at either length; well
// below the 64 times of a square.
constexpr double kMostAllocatedRatio = 20;
// Below this, allocations tell nothing.
constexpr std::size_t kSomeBytes = 1 << 16;
// A message shows a piece of a long word, never all of it.
constexpr std::size_t kLongestMessage = 2000;

// The Nordic library, linked in, probed once: where key labels and typed
// text are looked up.
const kbdsim::LayoutProbe& Probe()
{
    static const kbdsim::LayoutProbe* probe = [] {
        host::SetTracing(true);
        kbdsim::DriverLibrary library{"nordic",
                                      KeybdDriverGetInfo,
                                      KeybdDriverSetMode,
                                      KeybdDriverInitializeEx,
                                      KeybdDriverPowerHandler,
                                      KeybdDriverInitStates,
                                      KeybdDriverVKeyToUnicode};
        return new kbdsim::LayoutProbe(kbdsim::ProbeLayout(library, "nordic", true));
    }();
    return *probe;
}

class ProbeKeys final : public kbdsim::KeyLookup {
public:
    Found KeyOnLayout(std::string_view word) override
    {
        return kbdsim::KeyOnLayout(Probe(), word, "nordic");
    }
};

// Parses the line as kbdsim would, and plans a type line's text unless
// only the parse is asked for.
void ParseAndPlan(std::string_view line, bool plan = true)
{
    ProbeKeys keys;
    for (const kbdsim::Dialect* dialect : {&kbdsim::kScenarioDialect, &kbdsim::kLiveDialect}) {
        kbdsim::ParsedLine parsed = kbdsim::ParseLine(line, *dialect, &keys);
        Check(parsed.error.size() < kLongestMessage, "a message shows all of a long line");
        Check(parsed.error.empty() || !parsed.command, "a line both parsed and refused");
        if (!parsed.command)
            continue;
        const auto* handheld = std::get_if<kbdsim::HandheldCommand>(&*parsed.command);
        const auto* type = handheld ? std::get_if<kbdsim::TypeCommand>(handheld) : nullptr;
        if (type != nullptr && plan)
            kbdsim::PlanTyping(Probe(), type->text, "nordic");
    }
}

// The line of `start`, a blank, and the unit repeated after it until it is
// `bytes` long.
std::string LongLine(std::string_view start, std::string_view unit, std::size_t bytes)
{
    std::string line = std::string(start) + " ";
    while (line.size() < bytes)
        line += unit;
    return line;
}

// The bytes allocated so far, by this process's every thread.
std::atomic<std::size_t> allocated{0};

void CountAllocation(const volatile void*, std::size_t size)
{
    allocated.fetch_add(size, std::memory_order_relaxed);
}

void CountNothing(const volatile void*) {}

// The bytes a parse (and plan) of the line allocates.
std::size_t BytesAllocatedBy(const std::string& line, bool plan)
{
    std::size_t before = allocated.load(std::memory_order_relaxed);
    ParseAndPlan(line, plan);
    return allocated.load(std::memory_order_relaxed) - before;
}

// Whether the longer line allocates more than its share: beyond
// kMostAllocatedRatio times what the shorter one does.
bool Superlinear(std::string_view start, std::string_view unit, std::size_t bytes, bool plan)
{
    std::size_t small = BytesAllocatedBy(LongLine(start, unit, bytes), plan);
    std::size_t large = BytesAllocatedBy(LongLine(start, unit, bytes * kLonger), plan);
    return large > kSomeBytes && large > kMostAllocatedRatio * small;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    __sanitizer_install_malloc_and_free_hooks(CountAllocation, CountNothing);
    Probe();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t start = 0; start <= input.size();) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        ParseAndPlan(input.substr(start, end - start));
        start = end + 1;
    }

    std::size_t newline = input.find('\n');
    std::string_view first = input.substr(0, newline);
    std::string unit(newline == std::string_view::npos ? input : input.substr(newline + 1));
    std::erase(unit, '\n');
    if (unit.empty())
        return 0;
    if (Superlinear(first, unit, kShortLine, false))
        fuzz::Fail("eight times the line allocates far more than eight times as much to parse");
    // A type line's text is planned too, at lengths a plan covers quickly.
    bool typing = first.find("type") != std::string_view::npos;
    if (typing && Superlinear(first, unit, kShortText, true))
        fuzz::Fail("eight times the text allocates far more than eight times as much to plan");
    return 0;
}
