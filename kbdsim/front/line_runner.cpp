/*
 * Runs a scenario line by line and collects the checks that fail. RunLine parses a line, closes a
 * trace block the line does not continue, prepares it on the layout and calls its row's effect,
 * which comes back into this class through the Session methods. Effects return nothing: they leave
 * their results in failures_, lineError_, block_ and ended_, from which RunLine and the front end
 * read them. A trace block is compared when a later line ends it, so Finish has to be called after
 * the last line.
 */
#include "kbdsim/front/line_runner.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <variant>

#include "kbdsim/language/expect_lines.h"
#include "kbdsim/language/parse_line.h"
#include "kbdsim/layout/key_labels.h"
#include "kbdsim/layout/typing.h"
#include "kbdsim/render/chart_svg.h"
#include "kbdsim/render/layout_text.h"
#include "kbdsim/text/visible.h"
#include "kbdsim/text/words.h"

namespace kbdsim {

LineRunner::Outcome LineRunner::RunLine(std::string_view line, int number)
{
    ParsedLine parsed = ParseLine(line, dialect_, &keys_);
    // A blank, a comment or a line that did not parse has no command, so it counts as another line
    // and ends the block too.
    bool traceLine = parsed.command && std::holds_alternative<TraceLineCommand>(*parsed.command);
    // Any other line ends the block above it, before it runs.
    std::vector<Failure> failures;
    // These failures belong to earlier lines and carry those lines' numbers. Each return below
    // that can follow a closed block hands them on, even when this line itself is in error.
    if (!traceLine && block_)
        failures = CloseBlock();
    // The keyboard's state matters to a type line alone, which is planned
    // from it; reading it for every line would cost a long script dearly.
    const auto* handheld =
        parsed.command ? std::get_if<HandheldCommand>(&*parsed.command) : nullptr;
    bool typing = handheld != nullptr && std::holds_alternative<TypeCommand>(*handheld);
    KeyboardState state = typing ? simulator_.State() : KeyboardState{};
    // The last gate before the effect: a message here means that the line's command is not run at
    // all.
    std::string error = PrepareLine(parsed, layout_, state);
    if (!error.empty())
        return {error, false, failures};
    if (!parsed.command) {
        NoCommand(line);
        return {"", false, failures};
    }
    // Failed reads the number and the text from these members, so they are set before the effect
    // runs. line_ is a view of the caller's text and holds good for this call alone. The two
    // results are cleared because one runner serves the whole scenario.
    lineNumber_ = number;
    line_ = line;
    failures_.clear();
    lineError_.clear();
    // A | line is data for the open block, not a command: it gets no BeforeCommand or AfterCommand
    // and counts as not run. Its one possible error is that no block is open.
    if (traceLine) {
        parsed.row->effect(*this, *parsed.command);
        return {lineError_, false, {}};
    }
    BeforeCommand(line);
    parsed.row->effect(*this, *parsed.command);
    output_.CommandDone();
    // Whatever was planned, what came is what counts.
    CheckTypeLine(*parsed.command, state);
    AfterCommand();
    // The closed block's failures stay in front of this line's own, which keeps them in the order
    // of the script.
    failures.insert(failures.end(), failures_.begin(), failures_.end());
    return {"", true, failures};
}

std::vector<LineRunner::Failure> LineRunner::Finish()
{
    // CloseBlock empties block_, so a second call finds nothing to report.
    return block_ ? CloseBlock() : std::vector<Failure>{};
}

void LineRunner::Failed(std::string message)
{
    failures_.push_back({lineNumber_, std::move(message) + "\n    " + VisibleText(line_, 200)});
}

void LineRunner::CheckTypeLine(const Command& command, const KeyboardState& state)
{
    // TypeCommand is an alternative within HandheldCommand, itself one within Command, hence the
    // two steps.
    const auto* handheld = std::get_if<HandheldCommand>(&command);
    const auto* type = handheld ? std::get_if<TypeCommand>(handheld) : nullptr;
    if (type == nullptr)
        return;
    std::string failure = CheckTyped(type->text, simulator_.CommandDelivered(), state);
    if (!failure.empty())
        Failed(failure);
}

void LineRunner::RunOnHandheld(const HandheldCommand& command)
{
    simulator_.Run(command);
}

void LineRunner::End()
{
    // Nothing stops here: RunLine still finishes the line, and the front end asks Ended()
    // afterwards.
    ended_ = true;
}

const LayoutProbe* LineRunner::ProbeOrSay(const KeyboardState* state)
{
    const LayoutProbe* probe = state ? ProbeFor(layout_, *state) : layout_.Get();
    // A missing probe is told to the user and is not a failed check: the line still counts as run,
    // with no error in its outcome.
    if (probe == nullptr)
        Say("error: " + layout_.Error() + "\n");
    return probe;
}

void LineRunner::HowToType(const std::vector<std::string>& words)
{
    std::vector<std::uint32_t> characters;
    for (const std::string& word : words) {
        std::vector<std::uint32_t> more = CharactersAskedFor(word);
        characters.insert(characters.end(), more.begin(), more.end());
    }
    // Read once, so that the probe and the heading speak of the same modes.
    KeyboardState state = simulator_.State();
    if (const LayoutProbe* probe = ProbeOrSay(&state))
        Say(HowToNow(*probe, characters, state) + SplitWordsNote(words));
}

// The ways with the modes that are on now; in the modes of the layout as it
// was set up, as kbdsim howto says them.
std::string LineRunner::HowToNow(const LayoutProbe& probe,
                                 const std::vector<std::uint32_t>& characters,
                                 const KeyboardState& state)
{
    TypingModes modes = ModesOf(state);
    std::string heading = StateText(state);
    // In the probe's own modes its ways hold as they are, and no heading is needed. An AltGr lock
    // takes the longer path even so, because the note about it has to be given.
    if (InProbeModes(probe, state) && !state.altGrLock)
        return HowTo(probe, characters);
    // A copy, because the ways are replaced for this answer and the layout's own probe must keep
    // its own.
    LayoutProbe now = probe;
    now.ways = WaysIn(probe, modes);
    std::string note = state.altGrLock ? " (type cancels the tapped AltGr lock first)" : "";
    return "the ways" + heading + note + ":\n" + HowTo(now, characters);
}

void LineRunner::ListKeys()
{
    if (const LayoutProbe* probe = ProbeOrSay())
        Say(KeysListing(*probe));
}

void LineRunner::DrawChart(const std::string& path)
{
    const LayoutProbe* probe = ProbeOrSay();
    if (probe == nullptr)
        return;
    // An existing file at this path is overwritten.
    std::ofstream file(path, std::ios::binary);
    file << ChartSvg(*probe);
    // Closed before the test, since buffered bytes may fail to be written only now. The stream
    // keeps its failed state, so the one test below covers opening, writing and closing.
    file.close();
    if (!file)
        Say("error: cannot write the chart to " + path + ": " + std::strerror(errno) + "\n");
    else
        Say("the chart of " + layout_.Layout() + " is in " + path + "\n");
}

namespace {

const char* OnOff(bool on)
{
    return on ? "on" : "off";
}

// A trace line as a message shows it: without the blanks that start it.
std::string Shown(std::string_view line)
{
    std::size_t start = line.find_first_not_of(' ');
    // A line of blanks alone has no start, and substr would throw for npos.
    return VisibleText(start == std::string_view::npos ? "" : line.substr(start), 200);
}

// Two trace lines read alike when their words do: blanks line columns up
// and count for nothing.
bool SameWords(std::string_view a, std::string_view b)
{
    // "a   b" reads as "a b" does, while "ab" differs from both.
    return SplitWords(a) == SplitWords(b);
}

constexpr const char* kUpdateHint = "kbdsim check --update FILE writes the block from a run";

}  // namespace

void LineRunner::Expect(const ExpectCommand& command)
{
    switch (command.what) {
        case ExpectCommand::What::Typed: {
            std::vector<std::uint32_t> typed = simulator_.TakeTypedSinceMark();
            // The whole text has to be equal: a character too many fails just as a missing one
            // does.
            if (typed != command.text)
                Failed("expect typed: " + QuotedText(command.text) + " was expected, but " +
                       QuotedText(typed) + " was typed");
            return;
        }
        case ExpectCommand::What::Mode:
            ExpectMode(command);
            return;
        case ExpectCommand::What::Trace: {
            OpenBlock block;
            block.line = lineNumber_;
            // Without a trace the block is opened all the same, so that the | lines after it are
            // accepted.
            if (blockTrace_ != nullptr) {
                // The trace is taken when the expect trace line runs; the comparison waits until
                // the | lines are in.
                BlockTrace::Taken taken = blockTrace_->Take(command.form, command.kinds);
                block.actual = std::move(taken.lines);
                block.dropped = taken.dropped;
            }
            // No block is lost here: RunLine closed an open one before this line ran. Two expect
            // trace lines in a row therefore check the first as a block without lines.
            block_ = std::move(block);
            return;
        }
    }
}

void LineRunner::ExpectMode(const ExpectCommand& command)
{
    const ExpectModeRow& row = ExpectModeRowOf(command.mode);
    std::string expect = "expect " + std::string(row.words) + " " + OnOff(command.on) + ": ";
    // Read for the other modes as well, since the message about a Caps Lock never reported quotes
    // it.
    bool keyState = simulator_.State().capsLock;
    if (command.mode == ExpectedMode::KeyStateCapsLock) {
        if (keyState != command.on)
            Failed(expect + std::string(row.name) + " is " + OnOff(keyState) + " " +
                   std::string(row.source));
        return;
    }
    ReportedModes reported = simulator_.Reported();
    // The last branch takes whatever mode is not named before it, so a mode added to ExpectedMode
    // needs its own branch here.
    std::optional<bool> now = command.mode == ExpectedMode::CapsLock    ? reported.capsLock
                              : command.mode == ExpectedMode::AltGrLock ? reported.altGrLock
                                                                        : reported.numericOverlay;
    // A mode never reported is off as far as anyone was told.
    if (now.value_or(false) == command.on)
        return;
    if (now) {
        Failed(expect + std::string(row.name) + " is " + OnOff(*now) + ", " +
               std::string(row.source));
        return;
    }
    // Reached only when "on" was expected: without a report the mode counts as off, and an
    // expected "off" has returned above.
    std::string message =
        expect + "the driver never reported " + std::string(row.name) +
        " (no report comes while \"QZU1:\" is absent or before the mode first changes)";
    if (command.mode == ExpectedMode::CapsLock)
        message += "; the windowing subsystem's key state has it " + std::string(OnOff(keyState)) +
                   " (expect keystate capslock asks that)";
    Failed(message);
}

void LineRunner::TraceBlockLine(const std::string& text)
{
    if (!block_) {
        // An effect cannot return an error, so it is left here for RunLine to put in the outcome.
        lineError_ =
            "a | line stands in an expect trace block: right after an expect trace line or "
            "another | line";
        return;
    }
    // Kept with its own number, so that a mismatch can point at this very line and not at the head
    // of the block.
    block_->expected.emplace_back(lineNumber_, text);
}

std::vector<LineRunner::Failure> LineRunner::CloseBlock()
{
    // Moved out and reset first, so that no return below leaves the block open for the next line.
    OpenBlock block = std::move(*block_);
    block_.reset();
    // Tested before the blocks are kept as well, so an update never receives a trace with lines
    // missing. The total told is the lines dropped plus those kept.
    if (block.dropped > 0)
        return {{block.line, "expect trace: the trace since the block before holds " +
                                 std::to_string(block.dropped + block.actual.size()) +
                                 " lines, more than the " + std::to_string(BlockTrace::kKeptLines) +
                                 " a block is compared with: put a block nearer"}};
    if (keptBlocks_ != nullptr) {
        keptBlocks_->push_back({block.line, std::move(block.actual)});
        return {};
    }
    // With no trace to draw on, actual is empty, and a block with lines would fail for that alone.
    if (blockTrace_ == nullptr)
        return {};
    const std::vector<std::string>& actual = block.actual;
    const auto& expected = block.expected;
    std::size_t same = 0;
    while (same < actual.size() && same < expected.size() &&
           SameWords(actual[same], expected[same].second))
        ++same;
    if (same == actual.size() && same == expected.size())
        return {};
    auto more = [](std::size_t n) {
        return n == 1 ? std::string("1 line") : std::to_string(n) + " lines";
    };
    if (same < actual.size() && same < expected.size())
        return {{expected[same].first,
                 "expect trace: line " + std::to_string(same + 1) + " of the block (of " +
                     std::to_string(expected.size()) + ") is not what the trace holds there (" +
                     std::to_string(actual.size()) +
                     " lines)\n    expected: " + Shown(expected[same].second) +
                     "\n    traced:   " + Shown(actual[same]) + "\n    (" + kUpdateHint + ")"}};
    // The trace ran out first. With 2 lines traced and 4 in the block, same is 2 and the failure
    // points at the third | line. That line exists, as equal lengths have returned above.
    if (same == actual.size())
        return {{expected[same].first, "expect trace: the trace holds " + more(actual.size()) +
                                           ", the block " + std::to_string(expected.size()) +
                                           ": nothing was traced for this line on" +
                                           "\n    expected: " + Shown(expected[same].second) +
                                           "\n    (" + kUpdateHint + ")"}};
    // The block ran out first: the failure goes to its last | line, or to the expect trace line if
    // it has none. With 5 lines traced and 2 in the block, the message tells of 3 more and shows
    // the third.
    int where = expected.empty() ? block.line : expected.back().first;
    return {{where, "expect trace: the block ends here, but the trace holds " +
                        more(actual.size() - same) + " more, from\n    traced:   " +
                        Shown(actual[same]) + "\n    (" + kUpdateHint + ")"}};
}

}  // namespace kbdsim
