// One line of a scenario, run as both front ends run it: parsed in the front
// end's dialect, made ready on the layout (type's keys, a key hint), its
// command's effect, then its trace flushed. The effects land here: this is
// the session the command table's effects act on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/handheld/simulator.h"
#include "kbdsim/language/command_table.h"
#include "kbdsim/language/session.h"
#include "kbdsim/layout/key_labels.h"
#include "kbdsim/layout/probe_process.h"
#include "kbdsim/render/trace_output.h"

namespace kbdsim {

class LineRunner : public Session {
public:
    LineRunner(Simulator& simulator, LayoutProbeProcess& layout, TraceOutput& output,
               const Dialect& dialect)
        : simulator_(simulator), layout_(layout), output_(output), dialect_(dialect), keys_(layout)
    {
    }

    // What became of a line: its error (with `ran` false nothing of it ran;
    // true for a type line that typed other than it asked), and whether a
    // command ran (a blank or comment line runs none).
    struct Outcome {
        std::string error;
        bool ran = false;
        std::string failed;  // what an expect line found, when it is not what it expects
    };
    Outcome RunLine(std::string_view line);

    // Whether a line ended the session (quit).
    bool Ended() const { return ended_; }

    // The effects of the command table.
    void RunOnHandheld(const HandheldCommand& command) override;
    void End() override;
    void ShowHelp(const std::string& topic) override;
    void HowToType(const std::vector<std::uint32_t>& characters) override;
    void ListKeys() override;
    void DrawChart(const std::string& path) override;
    void Expect(const ExpectCommand& command) override;

protected:
    ~LineRunner() = default;

    // Around each command that runs: the script runner echoes its line, the
    // live session prints the trace that waited and, after it, the text.
    virtual void BeforeCommand(std::string_view line) = 0;
    virtual void AfterCommand() = 0;
    // A line without a command: blank, or a comment.
    virtual void NoCommand(std::string_view line) = 0;

    Simulator& simulator_;
    LayoutProbeProcess& layout_;
    TraceOutput& output_;

private:
    // The layout's probe (with the ways in every mode, when asked), or null
    // after saying why there is none.
    const LayoutProbe* ProbeOrSay(bool withModes = false);
    static std::string HowToNow(const LayoutProbe& probe,
                                const std::vector<std::uint32_t>& characters,
                                const KeyboardState& state);
    // A type line's characters against what it asked for: its error, or empty.
    std::string CheckTypeLine(const Command& command, const KeyboardState& state);

    const Dialect& dialect_;
    LayoutKeys keys_;  // key words by the labels and virtual keys of the layout loaded
    bool ended_ = false;
    std::string failed_;  // the running line's failed expectation
};

}  // namespace kbdsim
