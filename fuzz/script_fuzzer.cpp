// kbdsim's scenario language on arbitrary text, and its cost on text of any
// length: every line of the input is parsed as a scenario and as a live
// session would parse it, a type line's text is planned on the Nordic
// layout, and then the input is made into one long line, at two lengths
// eight times apart, whose parse and plan must cost about eight times as
// much, not the square of it.
//
// The input's first line is the start of the long line ("tap", "type",
// "expect typed \""), and the rest is repeated after it: so the long line
// stays a line of that command, as a person or a script would write it.
// Cost is counted two ways. The bytes allocated, which the sanitizer's hooks
// count exactly, tell a copy that grows with what came before at any
// length. The time tells the rest once the line is long enough; a long line
// that takes too long is timed once more before it counts, so that a shared
// machine's pauses do not look like a fault.

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <chrono>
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
using Clock = std::chrono::steady_clock;

// The long line's shorter length: for its parse, and, far shorter, for the
// plan of a type line's text, whose every character costs a search of the
// ways. The longer length is eight times as much.
constexpr std::size_t kShortLine = 8192;
constexpr std::size_t kShortText = 256;
constexpr std::size_t kLonger = 8;
// What eight times the length may cost: linear with room for the machine's
// noise, and well below the 64 times of a square.
constexpr double kMostRatio = 16;
// Below this a long run's time is noise, whatever its ratio.
constexpr double kLeastSeconds = 0.003;
// What eight times the length may allocate: vectors and strings that double
// as they grow allocate up to twice what they hold, at either length.
constexpr double kMostAllocatedRatio = 20;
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

// What a parse (and plan) of the line cost: its time and its allocations.
struct Cost {
    double seconds;
    std::size_t bytes;
};

Cost CostOf(const std::string& line, bool plan)
{
    std::size_t before = allocated.load(std::memory_order_relaxed);
    Clock::time_point begin = Clock::now();
    ParseAndPlan(line, plan);
    return {std::chrono::duration<double>(Clock::now() - begin).count(),
            allocated.load(std::memory_order_relaxed) - before};
}

// Whether the longer line costs more than its share: allocations beyond
// kMostAllocatedRatio times the shorter's, or time beyond kMostRatio times
// (time only where it is long enough to tell).
bool Superlinear(std::string_view start, std::string_view unit, std::size_t bytes, bool plan)
{
    std::string shorter = LongLine(start, unit, bytes);
    std::string longer = LongLine(start, unit, bytes * kLonger);
    Cost small = CostOf(shorter, plan);
    Cost large = CostOf(longer, plan);
    constexpr std::size_t kSomeBytes = 1 << 16;  // below this, allocations tell nothing
    if (large.bytes > kSomeBytes && large.bytes > kMostAllocatedRatio * small.bytes)
        fuzz::Fail("eight times the line allocates far more than eight times as much");
    return large.seconds > kLeastSeconds && large.seconds > kMostRatio * small.seconds;
}

// Whether the long line of the input costs superlinear time, twice in a row.
bool StillSuperlinear(std::string_view start, std::string_view unit, std::size_t bytes, bool plan)
{
    return Superlinear(start, unit, bytes, plan) && Superlinear(start, unit, bytes, plan);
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
    if (StillSuperlinear(first, unit, kShortLine, false))
        fuzz::Fail("eight times the line costs far more than eight times as much to parse");
    // A type line's text is planned too, at lengths a plan covers quickly.
    bool typing = first.find("type") != std::string_view::npos;
    if (typing && StillSuperlinear(first, unit, kShortText, true))
        fuzz::Fail("eight times the text costs far more than eight times as much to plan");
    return 0;
}
