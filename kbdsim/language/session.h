// What a command's effect acts on: the session that runs the line. The
// command table says which effect each command has; a front end provides
// them, the scenario's commands by handing them to the simulated handheld.
// The language knows the session only through this, so that its includes
// never reach the layers above it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kbdsim/language/commands.h"

namespace kbdsim {

class Session {
public:
    // The simulated handheld runs the command until the driver is idle again.
    virtual void RunOnHandheld(const HandheldCommand& command) = 0;
    // A message for the person at the session.
    virtual void Say(const std::string& text) = 0;
    // The session ends after this line.
    virtual void End() = 0;
    // Says every way to type each character of the words on the layout
    // loaded.
    virtual void HowToType(const std::vector<std::string>& words) = 0;
    // Lists every key of the layout loaded, as `kbdsim keys` does.
    virtual void ListKeys() = 0;
    // Draws the layout's chart into the file at `path`, as `kbdsim chart` does.
    virtual void DrawChart(const std::string& path) = 0;
    // Checks what the scenario expects; a failure is the line's outcome.
    virtual void Expect(const ExpectCommand& command) = 0;
    // One line of the expect trace block being read.
    virtual void TraceBlockLine(const std::string& text) = 0;

protected:
    ~Session() = default;
};

}  // namespace kbdsim
