// The trace that expect trace blocks are compared with: every record drawn
// in both readable forms, brief and in full, without colour, as the trace
// would print them, and the lines since the last block kept. Both forms see
// every record from the start, so that each line reads as it would in the
// whole trace (the modes the brief form shows, the display setting that a
// write steps from).
#pragma once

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
    std::vector<std::string> Take(TraceForm form, const std::vector<std::string>& kinds);

private:
    std::mutex mutex_;
    BriefTrace brief_;
    FullTrace full_;
    std::string briefText_;  // since the last Take
    std::string fullText_;
};

// A full trace line's kind: its word after the time ("key", "spi").
std::string KindOfFullLine(const std::string& line);

}  // namespace kbdsim
