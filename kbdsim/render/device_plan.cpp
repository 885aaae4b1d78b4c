#include "kbdsim/render/device_plan.h"

#include <string_view>
#include <utility>
#include <variant>

#include "host/handheld.h"
#include "kbdsim/layout/key_labels.h"
#include "kbdsim/render/trace_words.h"
#include "kbdsim/text/format.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {

namespace {

using KeyMove = std::pair<std::uint8_t, bool>;  // a key, and true for a press

// A key as the table shows it: its label and number set apart, so that a
// comma key does not read as the list's comma.
std::string KeyCode(const LayoutProbe& probe, std::uint8_t key)
{
    return "`" + KeyText(probe, key) + "`";
}

// Key moves as a person makes them: a press and the release that follows
// it at once is one stroke, and strokes in a row go in one phrase.
std::string MovesText(const LayoutProbe& probe, const std::vector<KeyMove>& moves)
{
    std::vector<std::string> phrases;
    std::string strokes;
    auto endStrokes = [&] {
        if (!strokes.empty())
            phrases.push_back("press " + strokes);
        strokes.clear();
    };
    for (std::size_t i = 0; i < moves.size(); ++i) {
        auto [key, press] = moves[i];
        if (press && i + 1 < moves.size() && moves[i + 1] == KeyMove{key, false}) {
            strokes += (strokes.empty() ? "" : ", ") + KeyCode(probe, key);
            ++i;
            continue;
        }
        endStrokes();
        phrases.push_back((press ? "hold down " : "let go of ") + KeyCode(probe, key));
    }
    endStrokes();
    std::string text;
    for (const std::string& phrase : phrases)
        text += (text.empty() ? "" : ", then ") + phrase;
    return text;
}

std::vector<KeyMove> MovesOf(const KeysCommand& command)
{
    std::vector<KeyMove> moves;
    for (std::uint8_t key : command.keys) {
        if (command.action != KeysCommand::Action::Release)
            moves.push_back({key, true});
        if (command.action != KeysCommand::Action::Press)
            moves.push_back({key, false});
    }
    return moves;
}

std::vector<KeyMove> MovesOf(const CodesCommand& command)
{
    std::vector<KeyMove> moves;
    for (std::uint8_t code : command.codes)
        moves.push_back({static_cast<std::uint8_t>(code & host::handheld::kKeyNumberMask),
                         (code & host::handheld::kReleaseBit) == 0});
    return moves;
}

// What a person does at the handheld for a command; the commands that
// stand for something the handheld does by itself, or that only the
// emulation can do, say so.
class StepWords {
public:
    explicit StepWords(const LayoutProbe& probe) : probe_(probe) {}

    // `line` is the scenario line without its comment, for what has no
    // words of its own.
    std::string Of(const HandheldCommand& command, std::string_view line)
    {
        line_ = line;
        return std::visit([this](const auto& c) { return Say(c); }, command);
    }

private:
    std::string Say(const StartCommand&) { return "start the handheld"; }
    std::string Say(const KeysCommand& c) { return MovesText(probe_, MovesOf(c)); }
    std::string Say(const TypeCommand& c) { return MovesText(probe_, c.moves); }
    std::string Say(const CodesCommand& c)
    {
        std::string moves = MovesText(probe_, MovesOf(c));
        if (asleep_)
            return moves + ", while the handheld is off";
        return c.raiseInterrupt ? moves : moves + " (the controller holds them back)";
    }
    std::string Say(const InterruptCommand&)
    {
        return "nothing: the controller raises its interrupt";
    }
    std::string Say(const WaitCommand& c)
    {
        return "wait " + std::to_string(c.ms) + " ms, holding what is held";
    }
    std::string Say(const PowerCommand& c)
    {
        asleep_ = c.off;
        return c.off ? "switch the handheld off" : "switch the handheld on";
    }
    std::string Say(const SetModeCommand& c)
    {
        if (!c.settings)
            return "nothing: the system asks the driver";
        return "set the keyboard's repeat in the control panel: " +
               std::to_string((*c.settings)[0]) + " ms before the first repeat, " +
               std::to_string((*c.settings)[1]) + " repeats a second";
    }
    std::string Say(const SetCommand& c)
    {
        switch (c.setting) {
            case Setting::LetterSwitch:
                return "set the registry value \"" +
                       std::string(host::handheld::kLetterSwitchValue) +
                       "\" under HKEY_CURRENT_USER\\" + host::handheld::kLetterSwitchKey + " to " +
                       std::to_string(c.value);
            case Setting::SharedWord1600:
                return "start a program that asks for the chord keys' messages (its window " +
                       Format("0x%X", c.value) + ")";
            case Setting::QzutilWindow:
                return c.value != 0 ? "start the utility program (its window \"QZUTIL\")"
                                    : "close the utility program";
            case Setting::RasConnections:
                return c.value == 0
                           ? "end every dial-up connection"
                           : "dial up: " + std::to_string(c.value) + " connection(s) active";
            default:
                return "on the emulation only: " + line_;
        }
    }
    template <typename Other>
    std::string Say(const Other&)
    {
        return "nothing: the system calls the driver";
    }

    const LayoutProbe& probe_;  // where keys learn their labels
    bool asleep_ = false;       // after power off, until power on
    std::string line_;          // the line being said
};

// What the handheld must do besides typing: the lines a person can see the
// effect of, each in the trace's words. A read of a display setting is left
// out: only the change it leads to shows.
std::vector<std::string> SeenEffects(const std::vector<host::TraceRecord>& trace)
{
    TraceWords words(false);
    std::vector<std::string> effects;
    for (const host::TraceRecord& record : trace) {
        const host::TraceBody& body = record.body;
        const auto* escape = std::get_if<host::EscapeLine>(&body);
        bool seen = std::holds_alternative<host::ModeLine>(body) ||
                    std::holds_alternative<host::MessageLine>(body) || escape != nullptr;
        std::string text = words.Describe(body);
        if (seen && !(escape && IsDisplaySettingRead(*escape)))
            effects.push_back(text);
    }
    return effects;
}

// A table cell: a bar would end it, and a line break would end the row.
std::string Cell(std::string_view text)
{
    std::string cell;
    for (char c : text)
        cell += c == '|' ? std::string("\\|") : c == '\n' ? std::string(" ") : std::string(1, c);
    return cell;
}

// The line without its comment and the blanks around it.
std::string WithoutComment(std::string_view line)
{
    line = line.substr(0, line.find('#'));
    std::size_t start = line.find_first_not_of(" \t");
    std::size_t end = line.find_last_not_of(" \t");
    return start == std::string_view::npos ? "" : std::string(line.substr(start, end - start + 1));
}

std::string Comment(std::string_view line)
{
    std::size_t hash = line.find('#');
    if (hash == std::string_view::npos)
        return "";
    std::string_view comment = line.substr(hash + 1);
    std::size_t start = comment.find_first_not_of(" \t");
    return start == std::string_view::npos ? "" : std::string(comment.substr(start));
}

}  // namespace

std::string PlanMarkdown(const ScenarioPlan& plan, const LayoutProbe& probe)
{
    std::string text = "### " + plan.name + "\n\n";
    for (const std::string& line : plan.about)
        text += line + "\n";
    if (!plan.about.empty())
        text += "\n";
    text += "| step | do | the screen shows | the handheld also | note |\n";
    text += "|---:|---|---|---|---|\n";
    StepWords words(probe);
    int number = 0;
    for (const PlanStep& step : plan.steps) {
        if (!step.command)
            continue;
        std::string effects;
        for (const std::string& effect : SeenEffects(step.trace))
            effects += (effects.empty() ? "" : "; ") + effect;
        text += "| " + std::to_string(++number) + " | " +
                Cell(words.Of(*step.command, "`" + WithoutComment(step.line) + "`")) + " | " +
                (step.screenChanged ? Cell(QuotedText(step.screen)) : "") + " | " + Cell(effects) +
                " | " + Cell(Comment(step.line)) + " |\n";
    }
    return text;
}

}  // namespace kbdsim
