// Running a scenario: the driver library loaded into the simulated handheld,
// the trace set up, and the script's lines run one by one, or, with no
// script on a terminal, a live session.
#pragma once

#include <string>

#include "kbdsim/front/library.h"

namespace kbdsim {

struct ScenarioOptions {
    LibraryChoice library;
    bool json = false;      // the trace as JSON Lines
    bool realtime = false;  // the machine's clock, not simulated time
    bool brief = false;     // the readable trace's brief form, asked for
    bool verbose = false;   // the readable trace in full, asked for
    std::string script = "-";
};

[[noreturn]] void RunScenario(const ScenarioOptions& options);

}  // namespace kbdsim
