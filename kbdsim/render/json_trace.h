// The trace as JSON Lines, for programs: one object a line, its fields in the
// order the trace's documentation gives them.
#pragma once

#include <string>

#include "host/trace.h"

namespace kbdsim {

// One JSON object, without the line end: t, kind, then the kind's fields.
std::string JsonLine(const host::TraceRecord& record);
// The same object and its line end, appended to `text`.
void AppendJsonLine(std::string& text, const host::TraceRecord& record);

}  // namespace kbdsim
