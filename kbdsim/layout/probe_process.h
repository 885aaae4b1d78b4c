// The layout probe that typing by character and the brief trace need, made
// once, on first use, by a prober of its own (prober_link.h): taking the
// probe starts the driver and types on it, which the scenario's own driver
// must not see, and a driver starts once per process. The prober starts when
// this is made, before the scenario starts the driver, and waits until it is
// asked.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kbdsim/handheld/driver_library.h"
#include "kbdsim/layout/layout_probe.h"
#include "kbdsim/layout/prober_link.h"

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

    const std::string& Layout() const { return layout_; }

private:
    std::optional<LayoutProbe> AskProber(char question);

    std::string layout_;
    std::string title_;
    std::unique_ptr<ProberLink> prober_;  // null once it could not start, or went
    std::mutex mutex_;
    bool tried_ = false;       // the probe was asked for
    bool triedModes_ = false;  // the probe with the modes' ways was asked for
    std::optional<LayoutProbe> probe_;
    std::string error_;
};

}  // namespace kbdsim
