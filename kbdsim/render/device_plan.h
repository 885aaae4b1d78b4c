// A scenario as a test plan for a person at the handheld: for each line, the
// keys to press in order, and what must then appear on the screen and what
// else the handheld must do (a lock's light, a message, a display setting).
// Written in Markdown, from what the simulated handheld showed when the
// scenario ran, so that the plan says what the emulation does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/trace.h"
#include "kbdsim/language/commands.h"
#include "kbdsim/layout/layout_probe.h"

namespace kbdsim {

// One line of the scenario, as it ran.
struct PlanStep {
    std::string line;                        // the line as written, its comment included
    std::optional<HandheldCommand> command;  // what it did on the handheld (none: help, howto)
    std::vector<std::uint32_t> screen;       // the typed text after it, as on the screen
    bool screenChanged = false;              // whether the line changed that text
    std::vector<host::TraceRecord> trace;    // what the driver did while it ran
};

// One scenario's plan: `name` is its file's name, `about` its comment lines
// at the top.
struct ScenarioPlan {
    std::string name;
    std::vector<std::string> about;
    std::vector<PlanStep> steps;
};

// The plan as a Markdown section with a table of steps, each key by its
// label on the layout and its number.
std::string PlanMarkdown(const ScenarioPlan& plan, const LayoutProbe& probe);

}  // namespace kbdsim
