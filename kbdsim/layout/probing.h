// Taking the layout probe: the driver library started and asked about every
// key through the simulated handheld.
#pragma once

#include <memory>
#include <string>

#include "kbdsim/handheld/driver_library.h"
#include "kbdsim/layout/layout_probe.h"

namespace kbdsim {

// Starts the driver and asks it about every key: presses through the
// simulated keyboard controller for the virtual keys, the AltGr lock and the
// numeric overlay, and KeybdDriverVKeyToUnicode for the characters. Call it
// once per process, on a library that has not been started.
// With `ways`, it also types every key on every layer, and every dead key
// before every key, through the controller, and keeps what gave one character.
LayoutProbe ProbeLayout(const DriverLibrary& library, const std::string& title, bool ways = false);

// The same, with the library started once and asked again later: the ways
// with each combination of modes on cost as much again as the probe each,
// so they are found only when typing needs them. One per process.
class LayoutProber {
public:
    explicit LayoutProber(const DriverLibrary& library);
    ~LayoutProber();
    LayoutProber(const LayoutProber&) = delete;
    LayoutProber& operator=(const LayoutProber&) = delete;

    LayoutProbe Probe(const std::string& title, bool ways);
    // Fills probe.waysInModes, for a probe taken with ways.
    void AddWaysInModes(LayoutProbe& probe);

private:
    struct Started;  // the keyboard the probe types on
    std::unique_ptr<Started> started_;
};

}  // namespace kbdsim
