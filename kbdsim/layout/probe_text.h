// The layout probe as lines of text and back, for a probe made in a process
// of its own (a driver library can be started only once in a process).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kbdsim/layout/layout_probe.h"

namespace kbdsim {

std::string ProbeText(const LayoutProbe& probe);
std::optional<LayoutProbe> ParseProbeText(std::string_view text);

}  // namespace kbdsim
