// The probe of the loaded layout that typing by character needs, made once,
// on first use, in a process of its own: the probe starts the driver and
// types on it, which the scenario's own driver must not see, and a driver
// starts once per process. That process is forked when the knowledge is made,
// before the scenario starts the driver, and waits until it is asked: a fork
// needs no second program, so it works where kbdsim itself runs under an
// emulator that cannot start one.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "kbdsim/chart.h"

namespace kbdsim {

class LayoutKnowledge {
public:
    // `library` is loaded and not started; `layout` names the layout in
    // messages: "nordic", or the library's file.
    LayoutKnowledge(const DriverLibrary& library, std::string layout);
    ~LayoutKnowledge();
    LayoutKnowledge(const LayoutKnowledge&) = delete;
    LayoutKnowledge& operator=(const LayoutKnowledge&) = delete;

    // The probe, or null when it could not be made (Error() says why). Any
    // thread may ask: the trace asks from the driver's.
    const LayoutChart* Get();
    const std::string& Error() const { return error_; }
    const std::string& Layout() const { return layout_; }

private:
    void ForkProber(const DriverLibrary& library);
    void AskProber();
    void EndProber();

    std::string layout_;
    int proberPid_ = -1;  // the forked process that makes the probe, or -1
    int requestFd_ = -1;  // a byte here asks it; closing it lets it go
    int answerFd_ = -1;   // where it writes the probe as ProbeText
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
