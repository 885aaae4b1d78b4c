// The layout in words, from its probe: how to type characters (kbdsim howto)
// and every key with its layers (kbdsim keys).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kbdsim/layout/layout_probe.h"

namespace kbdsim {

// One line per character, each key by its label and number: "ö: Ö (key 58)",
// "€: Ctrl+Alt + E (key 35), or the AltGr lock then E (key 35)".
std::string HowTo(const LayoutProbe& probe, const std::vector<std::uint32_t>& characters);

// Every key that delivers something, one a line, with its number, label,
// name, virtual key and the character on each layer.
std::string KeysListing(const LayoutProbe& probe);

}  // namespace kbdsim
