// The layout chart: the probe of a layout drawn as a keyboard.
#pragma once

#include <string>

#include "kbdsim/layout/layout_probe.h"

namespace kbdsim {

// The chart as a self-contained SVG picture.
std::string ChartSvg(const LayoutProbe& probe);

}  // namespace kbdsim
