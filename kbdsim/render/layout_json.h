// The layout as JSON Lines, for tools: `kbdsim keys --json` and
// `kbdsim howto --json`, the same facts as their text (layout_text.h), one
// object a line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kbdsim/layout/layout_probe.h"

namespace kbdsim {

// One object per key that delivers something: key, label, name, vk,
// vkName, altGrLock, and a field per layer (base, shift, altGr,
// altGrShift, lock, lockShift, ctrl, ctrlShift) and pad, each a character
// ({"char", "code", "dead"}) or null.
std::string KeysJson(const LayoutProbe& probe);

// One object per character: char, code, and ways, shortest first, each
// with its text, its strokes ({"key", "label", "layer"}), the dead key's
// accent and, for Alt+number entry, the digits.
std::string HowToJson(const LayoutProbe& probe, const std::vector<std::uint32_t>& characters);

}  // namespace kbdsim
