// Taking the layout probe: the driver library started and asked about every
// key through the simulated handheld.
#pragma once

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

}  // namespace kbdsim
