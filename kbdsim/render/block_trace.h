// The trace that expect trace blocks are compared with: every record drawn
// in both readable forms, brief and in full, without colour, as the trace
// would print them, and the lines since the last block kept. Both forms see
// every record from the start, so that each line reads as it would in the
// whole trace (the modes the brief form shows, the display setting that a
// write steps from).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/trace.h"
#include "kbdsim/language/commands.h"
#include "kbdsim/layout/layout_probe.h"
#include "kbdsim/render/brief_trace.h"
#include "kbdsim/render/full_trace.h"

namespace kbdsim {

class BlockTrace {
public:
    // `layout` is where the brief form learns the layout's keys.
    explicit BlockTrace(std::function<const LayoutProbe*()> layout);

    // Records arrive on whichever thread made them.
    void Record(const host::TraceRecord& record);

    // The lines since the last call, in the form, without the blanks that
    // end them; in full only those of the kinds (all for none). The next
    // call starts from here.
    struct Taken {
        std::vector<std::string> lines;
        // Lines left out at the start: a run that traced more than
        // kKeptLines since the last block keeps only the last of them.
        std::size_t dropped = 0;
    };
    Taken Take(TraceForm form, const std::vector<std::string>& kinds);

    // The most lines of each form kept between two blocks: a long run
    // without blocks, a live session's hours of auto-repeat, must not fill
    // the memory.
    static constexpr std::size_t kKeptLines = 100000;

private:
    // The lines of one form since the last Take, the latest kKeptLines.
    struct Lines {
        std::deque<std::string> kept;
        std::size_t dropped = 0;
        void Add(const std::string& text);
    };

    std::mutex mutex_;
    BriefTrace brief_;
    FullTrace full_;
    Lines briefLines_;
    Lines fullLines_;
};

// A full trace line's kind: its word after the time ("key", "spi").
std::string KindOfFullLine(const std::string& line);

}  // namespace kbdsim
