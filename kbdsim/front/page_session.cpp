/*
 * Runs the page's lines against one simulated driver and collects the trace as text. Run hands a
 * line to one of two line runners, which share the simulator, the layout probe and the waiting
 * messages. The driver's records come back through the trace listener set in the constructor,
 * which feeds the simulator first and then the three outputs. Each output appends to its own
 * string until TakeTrace empties it. End writes the closing lines once, and after it Run and
 * PassTime run nothing.
 */
#include "kbdsim/front/page_session.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/trace.h"
#include "kbdsim/language/command_table.h"
#include "kbdsim/layout/layout_probe.h"
#include "kbdsim/layout/typing.h"
#include "kbdsim/render/chart_svg.h"
#include "kbdsim/render/layout_json.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {

namespace {

bool IsComment(std::string_view line)
{
    // A blank line gives npos, tested before the index is used. In "\t# x" start is 1 and the line
    // counts; "a # x" does not.
    std::size_t start = line.find_first_not_of(" \t");
    return start != std::string_view::npos && line[start] == '#';
}

}  // namespace

// The page's lines, in a scenario's dialect or the live session's; each is
// echoed in the trace as a scenario's line is, since no prompt shows it.
class PageSession::Lines final : public LineRunner {
public:
    Lines(PageSession& page, const Dialect& dialect)
        : LineRunner(page.simulator_, page.layout_, *page.outputs_[0], dialect), page_(page)
    {
    }

    void Say(const std::string& text) override { page_.said_ += text; }

private:
    void BeforeCommand(std::string_view line) override
    {
        // LineRunner was given the brief output alone, so the echo is sent to all three here.
        std::string shown = VisibleText(line.substr(line.find_first_not_of(" \t")), 200);
        for (const std::unique_ptr<TraceOutput>& output : page_.outputs_)
            output->CommandLine(shown);
    }
    void AfterCommand() override {}
    void NoCommand(std::string_view line) override
    {
        // A blank line leaves nothing in the trace. Past this test the search for '#' below cannot
        // fail.
        if (!IsComment(line))
            return;
        std::string shown = VisibleText(line.substr(line.find('#')), 200);
        for (const std::unique_ptr<TraceOutput>& output : page_.outputs_)
            output->CommentLine(shown);
    }

    PageSession& page_;
};

PageSession::PageSession(const LibraryChoice& choice)
    : library_(LoadPrepared(choice, LibraryPath(choice))),
      layout_(library_, LayoutName(choice, library_.path), LayoutTitle(choice, library_.path)),
      simulator_(library_, TypedTextKept::Whole)
{
    // A form's enum value is its index in traces_ and outputs_. A form left out here would leave a
    // null output for the loops below to call.
    constexpr PageTrace kForms[kPageTraces] = {PageTrace::Brief, PageTrace::Full, PageTrace::Json};
    for (PageTrace form : kForms) {
        std::string& text = traces_[static_cast<std::size_t>(form)];
        // The sink keeps a reference to the string in traces_, which stays valid because the
        // array's elements do not move and the session cannot be copied.
        outputs_[static_cast<std::size_t>(form)] = std::make_unique<TraceOutput>(
            TraceOutput::Options{.json = form == PageTrace::Json,
                                 .colour = false,
                                 .brief = form == PageTrace::Brief,
                                 .flushEachRecord = false,
                                 .flushEachCommand = false,
                                 .layout = [this] { return layout_.Get(); },
                                 .sink = [&text](const std::string& more) { text += more; }});
    }
    // The runners come after the outputs, since their constructor dereferences outputs_[0].
    scenarioLines_ = std::make_unique<Lines>(*this, kScenarioDialect);
    liveLines_ = std::make_unique<Lines>(*this, kLiveDialect);
    host::SetTraceListener([this](const host::TraceRecord& record) {
        simulator_.Observe(record);
        for (const std::unique_ptr<TraceOutput>& output : outputs_)
            output->Record(record);
    });
}

PageSession::~PageSession()
{
    // The listener captured this session, so it goes before the members do: a later record would
    // reach destroyed outputs.
    host::SetTraceListener(nullptr);
}

void PageSession::CommandDone()
{
    for (const std::unique_ptr<TraceOutput>& output : outputs_)
        output->CommandDone();
}

LineRunner::Outcome PageSession::Run(std::string_view line, bool live)
{
    if (ended_)
        return {"the session has ended", false, {}};
    Lines& lines = live ? *liveLines_ : *scenarioLines_;
    LineRunner::Outcome outcome = lines.RunLine(line);
    // A bad line leaves its trace unfinished, as a scenario's does.
    CommandDone();
    // Checked after CommandDone, so that the closing lines follow the last command's trace.
    if (lines.Ended())
        End();
    return outcome;
}

void PageSession::PassTime(std::uint32_t ms)
{
    if (ended_)
        return;
    // The wait goes straight to the simulator, past the line runners, so no command is echoed.
    simulator_.Run(WaitCommand{ms});
    CommandDone();
}

void PageSession::End()
{
    if (ended_)
        return;
    ended_ = true;
    std::vector<std::uint32_t> typed = simulator_.TypedText();
    for (const std::unique_ptr<TraceOutput>& output : outputs_)
        output->End(typed);
}

std::string PageSession::TakeTrace(PageTrace form)
{
    // The string object stays in place and just its text is moved out, so the sink's reference
    // still holds. A second take with no new trace gives "".
    return std::exchange(traces_[static_cast<std::size_t>(form)], "");
}

std::string PageSession::TakeSaid()
{
    return std::exchange(said_, "");
}

std::string PageSession::Chart()
{
    const LayoutProbe* probe = layout_.Get();
    if (probe == nullptr) {
        said_ += "error: " + layout_.Error() + "\n";
        return "";
    }
    return ChartSvg(*probe);
}

std::string PageSession::KeysJson()
{
    const LayoutProbe* probe = layout_.Get();
    if (probe == nullptr) {
        said_ += "error: " + layout_.Error() + "\n";
        return "";
    }
    // Qualified because the bare name would find this member function, which takes no probe.
    return kbdsim::KeysJson(*probe);
}

std::string PageSession::HowToJson(const std::vector<std::uint32_t>& characters)
{
    KeyboardState state = simulator_.State();
    TypingModes modes = ModesOf(state);
    // Index 0 means that no mode is on, and then the plain probe is enough.
    bool modesOn = IndexOf(modes) != 0;
    const LayoutProbe* probe = modesOn ? layout_.GetWithModes() : layout_.Get();
    if (probe == nullptr) {
        said_ += "error: " + layout_.Error() + "\n";
        return "";
    }
    if (!modesOn)
        return kbdsim::HowToJson(*probe, characters);
    // The ways are replaced in a copy, so that the probe layout_ holds keeps its own for later
    // questions asked under other modes.
    LayoutProbe now = *probe;
    now.ways = WaysIn(*probe, modes);
    return kbdsim::HowToJson(now, characters);
}

}  // namespace kbdsim
