#include "kbdsim/front/line_runner.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "kbdsim/language/parse_line.h"
#include "kbdsim/layout/key_labels.h"
#include "kbdsim/layout/typing.h"
#include "kbdsim/render/chart_svg.h"
#include "kbdsim/render/layout_text.h"

namespace kbdsim {

LineRunner::Outcome LineRunner::RunLine(std::string_view line)
{
    ParsedLine parsed = ParseLine(line, dialect_, this);
    std::string error = PrepareLine(parsed, layout_);
    if (!error.empty())
        return {error, false};
    if (!parsed.command) {
        NoCommand(line);
        return {"", false};
    }
    BeforeCommand(line);
    parsed.row->effect(*this, *parsed.command);
    output_.CommandDone();
    AfterCommand();
    return {"", true};
}

void LineRunner::RunOnHandheld(const HandheldCommand& command)
{
    simulator_.Run(command);
}

void LineRunner::End()
{
    ended_ = true;
}

const LayoutProbe* LineRunner::ProbeOrSay()
{
    const LayoutProbe* probe = layout_.Get();
    if (probe == nullptr)
        Say("error: " + layout_.Error() + "\n");
    return probe;
}

void LineRunner::HowToType(const std::vector<std::uint32_t>& characters)
{
    if (const LayoutProbe* probe = ProbeOrSay())
        Say(HowTo(*probe, characters));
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

KeyLookup::Found LineRunner::KeyOnLayout(std::string_view word)
{
    const LayoutProbe* probe = layout_.Get();
    if (probe == nullptr)
        return {};
    return kbdsim::KeyOnLayout(*probe, word, layout_.Layout());
}

}  // namespace kbdsim
