// The probe of the loaded layout that typing by character needs, made once,
// on first use, in a kbdsim process of its own: the probe starts the driver
// and types on it, which the scenario's own driver must not see.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "kbdsim/chart.h"

namespace kbdsim {

class LayoutKnowledge {
public:
    // `layout` names the layout in messages: "nordic", or the library's file.
    LayoutKnowledge(std::string libraryPath, std::string layout);

    // The probe, or null when it could not be made (Error() says why). Any
    // thread may ask: the trace asks from the driver's.
    const LayoutChart* Get();
    const std::string& Error() const { return error_; }
    const std::string& Layout() const { return layout_; }

private:
    std::string libraryPath_;
    std::string layout_;
    std::mutex mutex_;
    bool tried_ = false;
    std::optional<LayoutChart> chart_;
    std::string error_;
};

// A parsed line made ready to run: `type` learns its key presses from the
// layout, and a word that names no key but is a character of the layout is
// told which key gives it. Returns the line's error, or empty.
struct ParsedLine;
std::string PrepareLine(ParsedLine& parsed, LayoutKnowledge& layout);

// The hidden command that makes the probe and prints it as ProbeText.
inline constexpr const char* kProbeCommand = "probe-for-typing";

}  // namespace kbdsim
