// The ways to type a character on the layout loaded, from its probe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kbdsim/layout/layout_probe.h"

namespace kbdsim {

// Alt+number entry takes at most five digits.
inline constexpr std::uint32_t kHighestAltNumber = 99999;

// The digits Alt+number entry types for the character: two at least.
std::string AltNumberDigits(std::uint32_t character);

// The shortest way the probe saw the character typed, or null.
const Way* ShortestWay(const LayoutProbe& probe, std::uint32_t character);

// Every way to type a character, shortest first; Alt+number entry (a way
// without strokes) when no key gives it and the code fits.
std::vector<Way> WaysOf(const LayoutProbe& probe, std::uint32_t character);

// Whether Alt+number entry reaches the character on the layout's digit keys.
bool CanEnterAltNumber(const LayoutProbe& probe, std::uint32_t character);

// The presses and releases of a way, in order.
std::vector<KeyMove> MovesOfWay(const LayoutProbe& probe, const Way& way);

// A way as a person reads it, each key by its label and number:
// "Shift + Ö (key 58)", "dead ´ (key 28), then E (key 35)",
// "Alt + 8364 on the digit keys".
std::string WayText(const LayoutProbe& probe, const Way& way);

}  // namespace kbdsim
