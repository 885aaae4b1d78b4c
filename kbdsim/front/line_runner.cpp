#include "kbdsim/front/line_runner.h"

#include "kbdsim/language/parse_line.h"
#include "kbdsim/layout/typing.h"
#include "kbdsim/render/layout_text.h"

namespace kbdsim {

LineRunner::Outcome LineRunner::RunLine(std::string_view line)
{
    ParsedLine parsed = ParseLine(line, dialect_);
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

void LineRunner::HowToType(const std::vector<std::uint32_t>& characters)
{
    const LayoutProbe* probe = layout_.Get();
    if (probe == nullptr)
        Say("error: " + layout_.Error() + "\n");
    else
        Say(HowTo(*probe, characters));
}

}  // namespace kbdsim
