// kbdsim check and kbdsim check --update.

#include "kbdsim/front/check_scenarios.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host/handheld.h"
#include "host/simulated_handheld.h"
#include "host/trace.h"
#include "kbdsim/front/exit.h"
#include "kbdsim/front/line_runner.h"
#include "kbdsim/handheld/settings.h"
#include "kbdsim/language/expect_lines.h"
#include "kbdsim/language/key_names.h"
#include "kbdsim/language/parse_line.h"
#include "kbdsim/layout/key_labels.h"
#include "kbdsim/layout/probe_process.h"
#include "kbdsim/layout/typing.h"
#include "kbdsim/render/block_trace.h"
#include "kbdsim/render/trace_output.h"
#include "kbdsim/text/visible.h"
#include "kbdsim/text/words.h"

namespace kbdsim {

namespace {

// Reads scenario files against their keyboard layouts, either to report bad lines without running
// them or to run them and rewrite the | lines of their expect trace blocks. A check probes each
// choice of layout and driver once, shares it among the files that name it, and carries the held
// keys and the letter switch from line to line, so a line is judged by what stands above it. An
// update forks a process per file, which runs the lines, collects each block's trace and touches
// the file only after the last line. Both pick the library through LibraryForFile and end the
// process with an exit code.
bool IsLayout(const std::string& name)
{
    std::vector<std::string_view> names = LayoutNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A file's lines, without their line ends.
std::optional<std::vector<std::string>> ReadLines(const std::string& file)
{
    std::ifstream input(file, std::ios::binary);
    if (!input)
        return std::nullopt;
    std::vector<std::string> lines;
    for (std::string line; std::getline(input, line);) {
        // A file with \r\n line ends reads like one with \n. The \r is not kept, so a file that
        // UpdateScenario rewrites has plain \n ends throughout.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    // Reaching the end of the file sets the stream's fail bit too, so only bad() tells a read
    // error from a normal end. An empty file gives an empty list, not nullopt.
    if (input.bad())
        return std::nullopt;
    return lines;
}

std::string Plural(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// ---------------------------------------------------------------- check
// A library as check reads files on it: loaded, set up for its layout and
// probed in a process of its own, once for all the files that name it.
struct CheckedLayout {
    std::string name;                // as messages name it
    // CheckScenario starts every file on this layout from this value, so a set line in one file
    // does not carry over to the next.
    std::uint32_t letterSwitch = 0;  // as the handheld was set up
    std::unique_ptr<LayoutProbeProcess> probe;
};

CheckedLayout Prepare(const LibraryChoice& choice)
{
    std::string path = LibraryPath(choice);
    DriverLibrary library = Load(choice, path);
    // Each layout's probe is a copy of this process as that layout sets the
    // handheld up: the letter switch of one must not stay for the next.
    host::TheHandheld().registry.DeleteValue(platform::RegistryRoot::CurrentUser,
                                             host::handheld::kLetterSwitchKey,
                                             host::handheld::kLetterSwitchValue);
    PrepareHandheldFor(choice);
    CheckedLayout checked;
    checked.name = LayoutName(choice, path);
    // Read after PrepareHandheldFor, which sets the handheld up for this choice; read earlier it
    // would miss that.
    checked.letterSwitch = LetterSwitchNow();
    checked.probe = std::make_unique<LayoutProbeProcess>(library, checked.name);
    return checked;
}

// The state a check follows through the lines: the keys held, the letter
// switch; what the other modes will be is known only by running.
void Follow(const Command& command, KeyboardState& state)
{
    // Commands that are not for the handheld change neither the held keys nor the letter switch.
    const auto* handheld = std::get_if<HandheldCommand>(&command);
    if (handheld == nullptr)
        return;
    if (const auto* keys = std::get_if<KeysCommand>(handheld)) {
        for (std::uint8_t key : keys->keys) {
            // Pressing a key already held or releasing one that is not held changes nothing, so no
            // key is in the list twice. With 3 held, pressing 3 and 5 leaves 3 and 5. Actions
            // other than press and release leave the list alone.
            auto held = std::find(state.heldKeys.begin(), state.heldKeys.end(), key);
            if (keys->action == KeysCommand::Action::Press && held == state.heldKeys.end())
                state.heldKeys.push_back(key);
            if (keys->action == KeysCommand::Action::Release && held != state.heldKeys.end())
                state.heldKeys.erase(held);
        }
        // Keeps the list in key number order, whatever the order of presses: 9 and then 4 gives 4,
        // 9.
        std::sort(state.heldKeys.begin(), state.heldKeys.end());
    } else if (const auto* set = std::get_if<SetCommand>(handheld)) {
        if (std::optional<std::uint32_t> letterSwitch = LetterSwitchAfter(*set))
            state.letterSwitch = *letterSwitch;
    }
}

// For a press, release or tap line that names a key by a number 0..9: the
// number is always a key number, and those keys are Esc and the chord keys,
// where the digit's key was likely meant.
std::vector<std::string> DigitWarnings(std::string_view line, const Command& command,
                                       LayoutProbeProcess& layout)
{
    const auto* handheld = std::get_if<HandheldCommand>(&command);
    if (handheld == nullptr || !std::holds_alternative<KeysCommand>(*handheld))
        return {};
    // Cutting at # keeps digits in a trailing comment from being warned about. With no #, find
    // gives npos and substr keeps the whole line.
    std::vector<std::string_view> words = SplitWords(line.substr(0, line.find('#')));
    std::vector<std::string> warnings;
    const LayoutProbe* probe = layout.Get();
    // Starts at 1 because word 0 is the command itself.
    for (std::size_t i = 1; i < words.size(); ++i) {
        // Only a word of exactly one digit counts: 5 is warned about, while 12 and digit5 are not.
        if (words[i].size() != 1 || words[i][0] < '0' || words[i][0] > '9')
            continue;
        std::uint8_t key = static_cast<std::uint8_t>(words[i][0] - '0');
        std::string name = NameOfKey(key);
        std::string what = key == 0       ? "no key"
                           : name.empty() ? "key " + std::string(words[i])
                                          : name + " (key " + std::string(words[i]) + ")";
        std::string digit = "the digit " + std::string(words[i]);
        // The suggestion when the probe gives no answer or no key of the layout has the digit as
        // its base character.
        std::string fix = "digit" + std::string(words[i]);
        if (probe != nullptr)
            for (std::size_t number = 1; number < probe->keys.size(); ++number)
                if (probe->keys[number].base &&
                    probe->keys[number].base->character == static_cast<std::uint32_t>(words[i][0]))
                    fix = KeyText(*probe, static_cast<std::uint8_t>(number));
        std::string warning = "warning: a number is a key number, and ";
        warning += words[i];
        warning += " is " + what;
        warning += ", not " + digit;
        warning += ", which is " + fix;
        warnings.push_back(std::move(warning));
    }
    return warnings;
}

// Used for one file and for the total over all files. Only bad decides the exit code.
struct CheckCount {
    std::size_t bad = 0;
    std::size_t warnings = 0;
};

// The bad lines of one file, each as the scenario runner would stop on it,
// and its warnings.
CheckCount CheckScenario(const std::string& file, CheckedLayout& layout, std::string& report)
{
    std::optional<std::vector<std::string>> lines = ReadLines(file);
    if (!lines) {
        report += VisibleText(file) + ": cannot read it: " + std::strerror(errno) + "\n";
        // A file that cannot be read counts as one bad line, so the run ends with kExitBadInput
        // while the other files are still checked.
        return {1, 0};
    }
    LayoutKeys keys(*layout.probe);
    KeyboardState state;
    state.letterSwitch = layout.letterSwitch;
    bool inBlock = false;
    CheckCount count;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        std::string where = VisibleText(file) + ":" + std::to_string(i + 1) + ": ";
        ParsedLine parsed = ParseLine(line, kScenarioDialect, &keys);
        bool traceLine =
            parsed.command && std::holds_alternative<TraceLineCommand>(*parsed.command);
        // The state here is what the lines above left behind; this line's own effect is added by
        // Follow at the end of the loop.
        std::string error = PrepareLine(parsed, *layout.probe, state);
        // An error already found in the line is kept, so each line is reported with one error at
        // most.
        if (error.empty() && traceLine && !inBlock)
            error =
                "a | line stands in an expect trace block: right after an expect trace line or "
                "another | line";
        // Any other line ends a block, as it does when the scenario runs.
        if (!traceLine) {
            const auto* expect =
                parsed.command ? std::get_if<ExpectCommand>(&*parsed.command) : nullptr;
            // A blank or comment line has no command and so closes the block: after expect trace,
            // | a, an empty line and | b, the last is reported. This runs before the error test,
            // so that bad lines end or open a block as well.
            inBlock = expect != nullptr && expect->what == ExpectCommand::What::Trace;
        }
        if (!error.empty()) {
            ++count.bad;
            report += where + error + "\n    " + VisibleText(line, 200) + "\n";
            // A bad line gets no digit warnings and does not reach Follow, so later lines are
            // judged as if it were not there.
            continue;
        }
        if (!parsed.command)
            continue;
        for (const std::string& warning : DigitWarnings(line, *parsed.command, *layout.probe)) {
            ++count.warnings;
            report += where + warning + "\n    " + VisibleText(line, 200) + "\n";
        }
        Follow(*parsed.command, state);
    }
    return count;
}

// ---------------------------------------------------------------- update
// The lines of a scenario run for its trace blocks: nothing is shown.
class UpdateLines final : public LineRunner {
public:
    UpdateLines(Simulator& simulator, LayoutProbeProcess& layout, TraceOutput& output)
        : LineRunner(simulator, layout, output, kScenarioDialect)
    {
    }
    // Goes to stderr, which leaves stdout to the report on the blocks.
    void Say(const std::string& text) override { std::fputs(text.c_str(), stderr); }

private:
    void BeforeCommand(std::string_view) override {}
    void AfterCommand() override {}
    void NoCommand(std::string_view) override {}
};

bool IsTraceLine(std::string_view line)
{
    // Leading blanks and tabs are allowed before the |. An empty or blank line gives npos, which
    // must be tested before it is used as an index.
    std::size_t start = line.find_first_not_of(" \t");
    return start != std::string_view::npos && line[start] == '|';
}

// The file's lines with each block's | lines in place of those it had.
std::vector<std::string> WithBlocks(const std::vector<std::string>& lines,
                                    const std::vector<LineRunner::BlockContents>& blocks,
                                    std::size_t& rewritten)
{
    // Maps the number of a block's expect trace line to its new lines. The pointers refer into
    // blocks, which must stay unchanged while the map is in use.
    std::map<int, const std::vector<std::string>*> byLine;
    for (const LineRunner::BlockContents& block : blocks)
        byLine[block.line] = &block.lines;
    std::vector<std::string> out;
    rewritten = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out.push_back(lines[i]);
        auto block = byLine.find(static_cast<int>(i + 1));
        if (block == byLine.end())
            continue;
        std::vector<std::string> old;
        // Moves the outer index past the old | lines, so they are not copied. With expect trace at
        // index 3 and | lines at 4 and 5, i ends at 5 and copying goes on at 6.
        while (i + 1 < lines.size() && IsTraceLine(lines[i + 1]))
            old.push_back(lines[++i]);
        std::vector<std::string> now;
        for (const std::string& traced : *block->second)
            now.push_back("| " + traced);
        // Compares the exact text, so a block that differs only in the spacing of its lines counts
        // as rewritten. A block that traced nothing loses its old lines.
        rewritten += now != old ? 1 : 0;
        out.insert(out.end(), now.begin(), now.end());
    }
    return out;
}

// Runs in the child that UpdateScenarios forks and leaves only through Fail or Exit, so it never
// returns to the parent's loop over files.
[[noreturn]] void UpdateScenario(const LibraryChoice& choice, const std::string& file)
{
    std::string shown = VisibleText(file);
    std::optional<std::vector<std::string>> lines = ReadLines(file);
    if (!lines)
        Fail(kExitBadInput, "cannot read the scenario " + shown + ": " + std::strerror(errno));

    std::string path = LibraryPath(choice);
    DriverLibrary library = LoadPrepared(choice, path);
    LayoutProbeProcess layout(library, LayoutName(choice, path));
    TraceOutput::Options quiet;
    quiet.json = true;  // and nothing is recorded to it: the trace goes to the blocks
    TraceOutput output(quiet);
    Simulator simulator(library, TypedTextKept::SinceMark);
    BlockTrace blocks([&layout] { return layout.Get(); });
    // The listener holds simulator and blocks by reference. Both are locals of a function that
    // never returns, so they outlive every record. It is set before the first line runs.
    host::SetTraceListener([&](const host::TraceRecord& record) {
        simulator.Observe(record);
        blocks.Record(record);
    });
    UpdateLines runner(simulator, layout, output);
    std::vector<LineRunner::BlockContents> kept;
    // Both calls come before the first RunLine, so that the blocks of every line are compared and
    // kept.
    runner.CompareTraceWith(&blocks);
    runner.KeepBlocksIn(&kept);

    std::size_t failed = 0;
    // Failed checks are reported and counted but do not stop the run: the blocks are still
    // written, and the exit code tells of the failure.
    auto tell = [&](const std::vector<LineRunner::Failure>& failures) {
        for (const LineRunner::Failure& failure : failures) {
            ++failed;
            std::string note = "kbdsim: " + shown + ":" + std::to_string(failure.line) + ": " +
                               failure.message + "\n";
            std::fwrite(note.data(), 1, note.size(), stderr);
        }
    };
    for (std::size_t i = 0; i < lines->size(); ++i) {
        LineRunner::Outcome outcome = runner.RunLine((*lines)[i], static_cast<int>(i + 1));
        tell(outcome.failures);
        // A line that cannot run ends the process here, before anything is written, which is why
        // the file can be said to be left as it was.
        if (!outcome.error.empty()) {
            std::string message = shown + ":" + std::to_string(i + 1) + ": ";
            message += outcome.error;
            message += "\n    " + VisibleText((*lines)[i], 200);
            message += "\n(" + shown + " is left as it was)";
            Fail(kExitBadInput, message);
        }
    }
    // Finish can still return failures after the last line, and they count like the others.
    tell(runner.Finish());

    std::size_t rewritten = 0;
    std::vector<std::string> updated = WithBlocks(*lines, kept, rewritten);
    // When no block differs, the file is not opened at all, since opening it with trunc would
    // empty it first.
    if (rewritten > 0) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (const std::string& line : updated)
            out << line << '\n';
        // Closing flushes what is still buffered, so a failed write may show only now; the test of
        // out has to come after it.
        out.close();
        if (!out)
            Fail(kExitBadInput, "cannot write the scenario " + shown + ": " + std::strerror(errno));
    }
    // For example: a.kbd: 3 expect trace blocks, 1 written anew. The first number counts blocks
    // kept from the run, the second those whose text changed.
    std::string report =
        kept.empty()
            ? shown + ": no expect trace block\n"
            : shown + ": " + Plural(kept.size(), "expect trace block", "expect trace blocks") +
                  ", " + std::to_string(rewritten) + " written anew\n";
    std::fwrite(report.data(), 1, report.size(), stdout);
    Exit(failed == 0 ? kExitRanToEnd : kExitCheckFailed);
}

}  // namespace

// A layout in the file's name goes before one in its folder, and with neither the layout already
// in library stays. The driver is never changed here.
LibraryChoice LibraryForFile(const LibraryChoice& library, bool given, const std::string& file)
{
    if (given)
        return library;
    std::filesystem::path path(file);
    LibraryChoice choice = library;
    std::string name = path.filename().string();
    // For a.nordic.kbd the stem is a.nordic, and the part after its last dot, nordic, is looked up
    // as a layout. A name without .kbd gives an empty stem, so only the folder can decide.
    std::string stem = name.ends_with(".kbd") ? name.substr(0, name.size() - 4) : "";
    std::size_t dot = stem.rfind('.');
    // Only the folder directly above the file counts, not those further up. A file named without a
    // folder gives an empty string.
    std::string folder = path.parent_path().filename().string();
    if (dot != std::string::npos && IsLayout(stem.substr(dot + 1)))
        choice.layout = stem.substr(dot + 1);
    else if (IsLayout(folder))
        choice.layout = folder;
    return choice;
}

void CheckScenarios(const LibraryChoice& library, bool given, const std::vector<std::string>& files)
{
    // Keyed by layout and driver together, so files that agree on both share one probe.
    std::map<std::pair<std::string, std::string>, CheckedLayout> layouts;
    std::string report;
    CheckCount total;
    for (const std::string& file : files) {
        LibraryChoice choice = LibraryForFile(library, given, file);
        auto key = std::make_pair(choice.layout, choice.driver);
        auto found = layouts.find(key);
        if (found == layouts.end())
            found = layouts.emplace(key, Prepare(choice)).first;
        // The report grows across all files and is written once at the end.
        CheckCount count = CheckScenario(file, found->second, report);
        total.bad += count.bad;
        total.warnings += count.warnings;
    }
    std::string warned =
        total.warnings > 0 ? ", " + Plural(total.warnings, "warning", "warnings") : "";
    if (total.bad == 0)
        report += Plural(files.size(), "file", "files") + ", no bad line" + warned + "\n";
    else
        report += Plural(total.bad, "bad line", "bad lines") + warned + "\n";
    std::fwrite(report.data(), 1, report.size(), stdout);
    // Warnings alone still end with kExitRanToEnd.
    Exit(total.bad == 0 ? kExitRanToEnd : kExitBadInput);
}

void UpdateScenarios(const LibraryChoice& library, bool given,
                     const std::vector<std::string>& files)
{
    int worst = kExitRanToEnd;
    for (const std::string& file : files) {
        // A driver starts once per process: each file has one of its own.
        std::fflush(stdout);
        // The child gets a copy of stdout's buffer; flushed beforehand, it holds no text that both
        // processes would print.
        pid_t child = fork();
        if (child < 0)
            Fail(kExitNoLibrary, std::string("cannot start a process: ") + std::strerror(errno));
        if (child == 0)
            UpdateScenario(LibraryForFile(library, given, file), file);
        int status = 0;
        // Waits for this child before the next is started, so the files run one at a time and in
        // order. A wait interrupted by a signal is taken up again.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // A child ended by a signal has no exit code and counts as bad input.
        int outcome = WIFEXITED(status) ? WEXITSTATUS(status) : kExitBadInput;
        // A bad file outweighs a failed check, which outweighs none.
        worst = std::max(worst, outcome);
    }
    // The highest code of all the children: outcomes 0, 2 and 1 give 2. A bad file does not keep
    // the later ones from being run.
    Exit(worst);
}

}  // namespace kbdsim
