// The playground page's session: one layout's driver on the simulated
// handheld, run a line at a time as the page asks, as the live session runs
// them, with each line echoed in the trace as a scenario's are. The trace is
// kept in each of its three forms until the page takes it. A driver starts
// once per process, and a WebAssembly module's instance is one: the page's
// C interface (page_interface.cpp) holds one session per instance.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/front/library.h"
#include "kbdsim/front/line_runner.h"
#include "kbdsim/handheld/driver_library.h"
#include "kbdsim/handheld/simulator.h"
#include "kbdsim/layout/probe_process.h"
#include "kbdsim/render/trace_output.h"

namespace kbdsim {

// The trace's forms, as the page shows them.
enum class PageTrace { Brief, Full, Json };
inline constexpr std::size_t kPageTraces = 3;

class PageSession {
public:
    // Ends the program, saying why, when the layout's library is not there.
    explicit PageSession(const LibraryChoice& choice);
    ~PageSession();
    PageSession(const PageSession&) = delete;
    PageSession& operator=(const PageSession&) = delete;

    // Runs one line of a scenario, or of the live session (howto, keys,
    // help, quit among its commands): its outcome; what the line said waits
    // in TakeSaid. After quit the session ends.
    LineRunner::Outcome Run(std::string_view line, bool live = false);
    // ms milliseconds pass on the handheld, with no line: the page's real
    // time while a key is held.
    void PassTime(std::uint32_t ms);
    // The traces' closing lines: the text that was typed. Nothing runs after.
    void End();
    bool Ended() const { return ended_; }

    // What came since the last take.
    std::string TakeTrace(PageTrace form);
    std::string TakeSaid();

    std::vector<std::uint32_t> Typed() const { return simulator_.TypedText(); }
    std::vector<std::uint8_t> HeldKeys() const { return simulator_.HeldKeys(); }
    KeyboardState State() const { return simulator_.State(); }

    // The layout's chart, or empty after saying why there is none.
    std::string Chart();
    // Every key, as `kbdsim keys --json` gives them; empty after saying why
    // there are none.
    std::string KeysJson();
    // Every way to type each character with the modes that are on now, as
    // `kbdsim howto --json` gives them; empty after saying why there is none.
    std::string HowToJson(const std::vector<std::uint32_t>& characters);

private:
    class Lines;

    void CommandDone();

    DriverLibrary library_;
    LayoutProbeProcess layout_;
    std::array<std::string, kPageTraces> traces_;  // each form's text not yet taken
    std::array<std::unique_ptr<TraceOutput>, kPageTraces> outputs_;
    Simulator simulator_;
    std::unique_ptr<Lines> scenarioLines_;  // a scenario's commands
    std::unique_ptr<Lines> liveLines_;      // the live session's
    std::string said_;                      // messages of the lines not yet taken
    bool ended_ = false;
};

}  // namespace kbdsim
