#include "kbdsim/front/line_runner.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <variant>

#include "kbdsim/language/help_text.h"
#include "kbdsim/language/parse_line.h"
#include "kbdsim/layout/key_labels.h"
#include "kbdsim/layout/typing.h"
#include "kbdsim/render/chart_svg.h"
#include "kbdsim/render/layout_text.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {

LineRunner::Outcome LineRunner::RunLine(std::string_view line)
{
    ParsedLine parsed = ParseLine(line, dialect_, &keys_);
    KeyboardState state = simulator_.State();
    std::string error = PrepareLine(parsed, layout_, state);
    if (!error.empty())
        return {error, false, ""};
    if (!parsed.command) {
        NoCommand(line);
        return {"", false, ""};
    }
    BeforeCommand(line);
    failed_.clear();
    parsed.row->effect(*this, *parsed.command);
    output_.CommandDone();
    // Whatever was planned, what came is what counts.
    error = CheckTypeLine(*parsed.command, state);
    AfterCommand();
    return {error, true, failed_};
}

std::string LineRunner::CheckTypeLine(const Command& command, const KeyboardState& state)
{
    const auto* handheld = std::get_if<HandheldCommand>(&command);
    const auto* type = handheld ? std::get_if<TypeCommand>(handheld) : nullptr;
    if (type == nullptr)
        return "";
    return CheckTyped(type->text, simulator_.TypeDelivered(), state);
}

void LineRunner::RunOnHandheld(const HandheldCommand& command)
{
    simulator_.Run(command);
}

void LineRunner::End()
{
    ended_ = true;
}

void LineRunner::ShowHelp(const std::string& topic)
{
    Say(LiveHelp(topic));
}

const LayoutProbe* LineRunner::ProbeOrSay(bool withModes)
{
    const LayoutProbe* probe = withModes ? layout_.GetWithModes() : layout_.Get();
    if (probe == nullptr)
        Say("error: " + layout_.Error() + "\n");
    return probe;
}

void LineRunner::HowToType(const std::vector<std::uint32_t>& characters)
{
    KeyboardState state = simulator_.State();
    bool modesOn = IndexOf(ModesOf(state)) != 0;
    if (const LayoutProbe* probe = ProbeOrSay(modesOn))
        Say(HowToNow(*probe, characters, state));
}

// The ways with the modes that are on now; with none on, as kbdsim howto
// says them.
std::string LineRunner::HowToNow(const LayoutProbe& probe,
                                 const std::vector<std::uint32_t>& characters,
                                 const KeyboardState& state)
{
    TypingModes modes = ModesOf(state);
    std::string heading = StateText(state);
    if (heading.empty())
        return HowTo(probe, characters);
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
    std::ofstream file(path, std::ios::binary);
    file << ChartSvg(*probe);
    file.close();
    if (!file)
        Say("error: cannot write the chart to " + path + ": " + std::strerror(errno) + "\n");
    else
        Say("the chart of " + layout_.Layout() + " is in " + path + "\n");
}

namespace {

struct ModeName {
    ExpectCommand::What what;
    const char* name;
    bool ReportedModes::*on;
};
constexpr ModeName kModeNames[] = {
    {ExpectCommand::What::CapsLock, "Caps Lock", &ReportedModes::capsLock},
    {ExpectCommand::What::AltGrLock, "the AltGr lock", &ReportedModes::altGrLock},
    {ExpectCommand::What::NumericOverlay, "the numeric overlay", &ReportedModes::numericOverlay},
};

const char* OnOff(bool on)
{
    return on ? "on" : "off";
}

}  // namespace

void LineRunner::Expect(const ExpectCommand& command)
{
    if (command.what == ExpectCommand::What::Typed) {
        std::vector<std::uint32_t> typed = simulator_.TakeTypedSinceMark();
        if (typed != command.text)
            failed_ = "expected typed " + QuotedText(command.text) + ", but " + QuotedText(typed) +
                      " was typed";
        return;
    }
    ReportedModes state = simulator_.Reported();
    for (const ModeName& mode : kModeNames)
        if (mode.what == command.what && state.*mode.on != command.on)
            failed_ = std::string("expected ") + mode.name + " " + OnOff(command.on) +
                      ", but the driver last reported it " + OnOff(state.*mode.on);
}

}  // namespace kbdsim
