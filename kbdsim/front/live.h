// The live session: with no script on a terminal, a prompt that runs each
// line as it is entered, with line editing, history, completion and help.
#pragma once

#include <string>

#include "kbdsim/handheld/simulator.h"
#include "kbdsim/layout/probe_process.h"
#include "kbdsim/render/block_trace.h"
#include "kbdsim/render/trace_output.h"

namespace kbdsim {

struct LiveSession {
    Simulator& simulator;
    TraceOutput& output;
    LayoutProbeProcess& layout;  // for type, howto and the key hints
    std::string about;           // "the nordic layout (path/libkbdnordic.so)"
    bool json = false;
    bool realtime = false;
    bool colour = false;
    BlockTrace* blocks = nullptr;  // where expect trace blocks find the trace
};

// Runs the session until `quit` or the end of input. A bad line prints what
// is wrong and the session goes on.
void RunLiveSession(LiveSession session);

}  // namespace kbdsim
