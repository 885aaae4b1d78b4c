// One line of a scenario, run as the front ends run it: parsed in the front
// end's dialect, made ready on the layout (type's keys, a key hint), its
// command's effect, then its trace flushed. The effects land here: this is
// the session the command table's effects act on. It also keeps the
// checks: what a type line typed, expect lines, and expect trace blocks,
// each compared once its last | line is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/handheld/simulator.h"
#include "kbdsim/language/command_table.h"
#include "kbdsim/language/session.h"
#include "kbdsim/layout/key_labels.h"
#include "kbdsim/layout/probe_process.h"
#include "kbdsim/render/block_trace.h"
#include "kbdsim/render/trace_output.h"

namespace kbdsim {

class LineRunner : public Session {
public:
    LineRunner(Simulator& simulator, LayoutProbeProcess& layout, TraceOutput& output,
               const Dialect& dialect)
        : simulator_(simulator), layout_(layout), output_(output), dialect_(dialect), keys_(layout)
    {
    }

    // A check that failed: the line it belongs to (0 where the front end
    // counts no lines), and what it found, its first line a sentence and
    // each further line indented below it.
    struct Failure {
        int line = 0;
        std::string message;
    };

    // What became of a line: its error (then nothing of it ran), whether a
    // command ran (a blank, comment or | line runs none), and the checks
    // that failed with it (a trace block's when the line ends the block).
    struct Outcome {
        std::string error;
        bool ran = false;
        std::vector<Failure> failures;
    };
    Outcome RunLine(std::string_view line, int number = 0);

    // The end of the scenario: a trace block still open is checked.
    std::vector<Failure> Finish();

    // Where expect trace blocks find the trace; without it (a test plan)
    // their lines are read and not compared.
    void CompareTraceWith(BlockTrace* trace) { blockTrace_ = trace; }

    // What a run found for each trace block, for check --update: the line
    // of its expect trace and the lines the trace held.
    struct BlockContents {
        int line = 0;
        std::vector<std::string> lines;
    };
    // With `blocks`, each block's trace is kept there and not compared.
    void KeepBlocksIn(std::vector<BlockContents>* blocks) { keptBlocks_ = blocks; }

    // Whether a line ended the session (quit).
    bool Ended() const { return ended_; }

    // The effects of the command table.
    void RunOnHandheld(const HandheldCommand& command) override;
    void End() override;
    void HowToType(const std::vector<std::string>& words) override;
    void ListKeys() override;
    void DrawChart(const std::string& path) override;
    void Expect(const ExpectCommand& command) override;
    void TraceBlockLine(const std::string& text) override;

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
    // An expect trace line and the | lines read after it so far.
    struct OpenBlock {
        int line = 0;
        std::vector<std::string> actual;  // the trace when the expect trace line ran
        std::size_t dropped = 0;          // lines of it too many to keep
        std::vector<std::pair<int, std::string>> expected;  // each | line's number and text
    };

    // The layout's probe (with the ways in the modes of `state`, when
    // given), or null after saying why there is none.
    const LayoutProbe* ProbeOrSay(const KeyboardState* state = nullptr);
    static std::string HowToNow(const LayoutProbe& probe,
                                const std::vector<std::uint32_t>& characters,
                                const KeyboardState& state);
    // A type line's characters against what it asked for.
    void CheckTypeLine(const Command& command, const KeyboardState& state);
    void ExpectMode(const ExpectCommand& command);
    // The open block compared, or kept; its failures.
    std::vector<Failure> CloseBlock();
    void Failed(std::string message);

    const Dialect& dialect_;
    LayoutKeys keys_;  // key words by the labels and virtual keys of the layout loaded
    bool ended_ = false;
    int lineNumber_ = 0;             // of the line running
    std::string_view line_;          // the same, while it runs
    std::vector<Failure> failures_;  // of the line running
    std::string lineError_;          // a | line out of place
    BlockTrace* blockTrace_ = nullptr;
    std::vector<BlockContents>* keptBlocks_ = nullptr;
    std::optional<OpenBlock> block_;
};

}  // namespace kbdsim
