// The readable trace in full: every trace line, one a line, with its time
// and kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kbdsim/render/readable_trace.h"

namespace kbdsim {

class FullTrace : public ReadableTrace {
public:
    explicit FullTrace(bool colour) : ReadableTrace(colour, true) {}

private:
    std::string KeyEvent(std::uint64_t t, const host::KeyLine& key, const host::CharLine* character,
                         bool autoRepeat) override;
    std::string Other(const host::TraceRecord& record) override;
    std::string Line(std::uint64_t t, std::string_view kind, std::string_view colour,
                     const std::string& text) const;
};

}  // namespace kbdsim
