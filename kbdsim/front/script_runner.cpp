#include "kbdsim/front/script_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "host/host.h"
#include "host/trace.h"
#include "kbdsim/front/exit.h"
#include "kbdsim/front/line_runner.h"
#include "kbdsim/front/live.h"
#include "kbdsim/handheld/simulator.h"
#include "kbdsim/language/expect_lines.h"
#include "kbdsim/layout/probe_process.h"
#include "kbdsim/render/block_trace.h"
#include "kbdsim/render/trace_output.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {

namespace {

constexpr std::size_t kTraceBufferBytes = 1 << 16;

bool IsRegularFile(int fd)
{
    struct stat about {};
    return fstat(fd, &about) == 0 && S_ISREG(about.st_mode);
}

// A comment line that stands alone says what the scenario does next; the
// expectation lines of test cases (#> and #=) are for the tests.
bool IsShownComment(std::string_view line)
{
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] != '#')
        return false;
    std::string_view comment = line.substr(start);
    return !comment.starts_with("#>") && !comment.starts_with("#=");
}

// A script's lines: each echoed before it runs, so that the trace reads
// against them, and its comment lines shown.
class ScriptLines final : public LineRunner {
public:
    ScriptLines(Simulator& simulator, LayoutProbeProcess& layout, TraceOutput& output)
        : LineRunner(simulator, layout, output, kScenarioDialect)
    {
    }

    // A scenario has none of the commands that talk to a person.
    void Say(const std::string& text) override { std::fputs(text.c_str(), stderr); }

private:
    void BeforeCommand(std::string_view line) override
    {
        output_.CommandLine(VisibleText(line.substr(line.find_first_not_of(" \t")), 200));
    }
    void AfterCommand() override {}
    void NoCommand(std::string_view line) override
    {
        if (IsShownComment(line))
            output_.CommentLine(VisibleText(line.substr(line.find('#')), 200));
    }
};

// Each failed check on standard error, after the trace so far.
void Tell(const std::string& scriptName, const std::vector<LineRunner::Failure>& failures)
{
    if (failures.empty())
        return;
    std::fflush(stdout);
    for (const LineRunner::Failure& failure : failures) {
        std::string note = "kbdsim: " + scriptName + ":" + std::to_string(failure.line) + ": " +
                           failure.message + "\n";
        std::fwrite(note.data(), 1, note.size(), stderr);
    }
}

[[noreturn]] void RunScript(std::istream& input, const std::string& scriptName,
                            Simulator& simulator, LayoutProbeProcess& layout, TraceOutput& output,
                            BlockTrace* blocks)
{
    ScriptLines lines(simulator, layout, output);
    lines.CompareTraceWith(blocks);
    std::string line;
    bool ranAny = false;
    std::size_t failed = 0;
    for (int number = 1; std::getline(input, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        LineRunner::Outcome outcome = lines.RunLine(line, number);
        Tell(scriptName, outcome.failures);
        failed += outcome.failures.size();
        if (!outcome.error.empty()) {
            output.CommandDone();
            // What was typed up to the bad line is part of what the run shows.
            output.End(simulator.TypedText());
            Fail(kExitBadInput, scriptName + ":" + std::to_string(number) + ": " + outcome.error +
                                    "\n    " + VisibleText(line, 200));
        }
        ranAny = ranAny || outcome.ran;
    }
    if (input.bad())
        Fail(kExitBadInput, "cannot read the scenario " + scriptName);
    std::vector<LineRunner::Failure> last = lines.Finish();
    Tell(scriptName, last);
    failed += last.size();
    if (!ranAny) {
        std::fflush(stdout);
        std::string note = "kbdsim: " + scriptName + " holds no commands: nothing ran\n";
        std::fwrite(note.data(), 1, note.size(), stderr);
    }
    output.End(simulator.TypedText());
    if (failed > 0)
        Fail(kExitCheckFailed, std::to_string(failed) + (failed == 1 ? " check" : " checks") +
                                   " of " + scriptName + " failed");
    Exit(kExitRanToEnd);
}

// Whether a scenario file holds an expect trace block: only then is the
// trace drawn for blocks as well. A file is read once more for it, from
// the start; a stream that is no file may hold one anywhere.
bool MayHoldTraceBlocks(std::istream& input, bool isFile)
{
    if (!isFile)
        return true;
    bool found = false;
    for (std::string line; !found && std::getline(input, line);)
        found = StartsTraceBlock(line);
    input.clear();
    input.seekg(0);
    return found;
}

}  // namespace

void RunScenario(const ScenarioOptions& options)
{
    if (options.realtime)
        host::SetClockMode(host::ClockMode::Real);

    bool fromStdin = options.script == "-";
    std::ifstream file;
    if (!fromStdin) {
        // A path the system cannot look at (too long, say) is refused below,
        // when it cannot be opened.
        std::error_code unseen;
        if (std::filesystem::is_directory(options.script, unseen))
            Fail(kExitBadInput,
                 "the scenario " + VisibleText(options.script) + " is a directory, not a file");
        file.open(options.script, std::ios::binary);
        if (!file)
            Fail(kExitBadInput, "cannot open the scenario " + VisibleText(options.script) + ": " +
                                    std::strerror(errno));
    }
    std::istream& input = fromStdin ? std::cin : file;
    std::string scriptName = fromStdin ? "<stdin>" : VisibleText(options.script);
    bool live = fromStdin && isatty(STDIN_FILENO);

    std::string path = LibraryPath(options.library);
    DriverLibrary library = LoadPrepared(options.library, path);
    LayoutProbeProcess layout(library, LayoutName(options.library, path),
                              LayoutTitle(options.library, path));

    bool terminal = isatty(STDOUT_FILENO);
    bool colour = terminal && std::getenv("NO_COLOR") == nullptr;
    bool brief = options.brief || (terminal && !options.verbose);
    // A reader at a terminal, or a program feeding commands through a pipe,
    // waits on each command's trace; a script read from a file has its trace
    // go out in large writes.
    bool flushEachCommand =
        terminal || options.realtime || (fromStdin && !IsRegularFile(STDIN_FILENO));
    if (!flushEachCommand)
        std::setvbuf(stdout, nullptr, _IOFBF, kTraceBufferBytes);
    TraceOutput output({.json = options.json,
                        .colour = colour,
                        .brief = brief,
                        .flushEachRecord = options.realtime,
                        .flushEachCommand = flushEachCommand,
                        .layout = [&layout] { return layout.Get(); }});
    // The typed text is shown whole by the readable trace and the live
    // session, and checked by expect lines; the JSON trace shows none of it.
    Simulator simulator(library, options.json ? TypedTextKept::SinceMark : TypedTextKept::Whole);
    std::optional<BlockTrace> blocks;
    if (live || MayHoldTraceBlocks(input, !fromStdin || IsRegularFile(STDIN_FILENO)))
        blocks.emplace([&layout] { return layout.Get(); });
    BlockTrace* blockTrace = blocks ? &*blocks : nullptr;
    host::SetTraceListener([&output, &simulator, blockTrace](const host::TraceRecord& record) {
        simulator.Observe(record);
        output.Record(record);
        if (blockTrace != nullptr)
            blockTrace->Record(record);
    });
    // With the machine's clock, the trace's time starts with the session.
    if (options.realtime)
        output.StartClock(host::Now());

    if (!live)
        RunScript(input, scriptName, simulator, layout, output, blockTrace);
    std::string about = options.library.driver.empty()
                            ? "the " + options.library.layout + " layout (" + path + ")"
                            : path;
    RunLiveSession(
        {simulator, output, layout, about, options.json, options.realtime, colour, blockTrace});
    output.End(simulator.TypedText());
    Exit(kExitRanToEnd);
}

}  // namespace kbdsim
