// Layout charts: a picture of a layout's keyboard, drawn from what the loaded
// driver library answers rather than from a second copy of its tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kbdsim/driver_library.h"

namespace kbdsim {

// One legend of a key: the character a press gives, or, for a dead key, the
// accent it puts on the next key.
struct Legend {
    std::uint32_t character = 0;
    bool dead = false;
};

// What the library answers for one key number.
struct ChartKey {
    bool delivers = false;  // the key's tap delivered at least one event
    std::uint32_t vk = 0;   // the virtual key of the tap's last event
    bool altGrLockKey = false;
    std::optional<Legend> base, shift, altGr, altGrLock;
    std::optional<std::uint32_t> overlay;  // the character on the numeric overlay
    std::uint32_t overlayVk = 0;
};

struct LayoutChart {
    std::string title;
    std::array<ChartKey, 128> keys;
};

// Starts the driver and asks it about every key: presses through the
// simulated keyboard controller for the virtual keys, the AltGr lock and the
// numeric overlay, and KeybdDriverVKeyToUnicode for the characters. Call it
// once per process, on a library that has not been started.
LayoutChart ProbeLayout(const DriverLibrary& library, const std::string& title);

// The chart as a self-contained SVG picture.
std::string ChartSvg(const LayoutChart& chart);

}  // namespace kbdsim
