// The layout probe that typing by character and the brief trace need, made
// once, on first use, in a process of its own: taking the probe starts the
// driver and types on it, which the scenario's own driver must not see, and
// a driver starts once per process. That process is forked when this is
// made, before the scenario starts the driver, and waits until it is asked:
// a fork needs no second program, so it works where kbdsim itself runs
// under an emulator that cannot start one.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "kbdsim/handheld/driver_library.h"
#include "kbdsim/layout/layout_probe.h"

namespace kbdsim {

class LayoutProbeProcess {
public:
    // `library` is loaded and not started; `layout` names the layout in
    // messages: "nordic", or the library's file; `title` is the probe's
    // title, which a chart shows.
    LayoutProbeProcess(const DriverLibrary& library, std::string layout, std::string title = "");
    ~LayoutProbeProcess();
    LayoutProbeProcess(const LayoutProbeProcess&) = delete;
    LayoutProbeProcess& operator=(const LayoutProbeProcess&) = delete;

    // The probe, or null when it could not be made (Error() says why). Any
    // thread may ask: the trace asks from the driver's.
    const LayoutProbe* Get();
    // The same with the ways with each combination of modes on, which cost
    // the prober as much again each: asked only when typing needs them.
    const LayoutProbe* GetWithModes();
    const std::string& Error() const { return error_; }

    // The questions the prober answers.
    static constexpr char kAskProbe = '?';
    static constexpr char kAskModes = '*';
    const std::string& Layout() const { return layout_; }

private:
    void ForkProber(const DriverLibrary& library);
    std::optional<LayoutProbe> AskProber(char question);
    void EndProber();

    std::string layout_;
    std::string title_;
    int proberPid_ = -1;  // the forked process that takes the probe, or -1
    int requestFd_ = -1;  // a byte here asks it; closing it lets it go
    int answerFd_ = -1;   // where it writes the probe as ProbeText
    std::mutex mutex_;
    bool tried_ = false;       // the probe was asked for
    bool triedModes_ = false;  // the probe with the modes' ways was asked for
    std::optional<LayoutProbe> probe_;
    std::string error_;
};

}  // namespace kbdsim
