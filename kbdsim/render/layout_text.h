// The layout in words, from its probe: how to type characters (kbdsim howto)
// and every key with its layers (kbdsim keys).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kbdsim/layout/layout_probe.h"

namespace kbdsim {

// One line per character: "ö: key 58", "€: Ctrl+Alt + key 19, or the AltGr
// lock then key 19".
std::string HowTo(const LayoutProbe& probe, const std::vector<std::uint32_t>& characters);

// Every key that delivers something, one a line, with its number, name,
// virtual key and the character on each layer.
std::string KeysListing(const LayoutProbe& probe);

}  // namespace kbdsim
