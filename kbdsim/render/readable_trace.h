// The trace as people read it. Two forms share this: in full (full_trace.h)
// and brief (brief_trace.h). Both hold a key line back until the character
// request that follows it at once, so that one line shows the event and
// what it typed; a debug DLL's lines of the calls made meanwhile follow it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/trace.h"
#include "kbdsim/render/trace_words.h"

namespace kbdsim {

class ReadableTrace {
public:
    virtual ~ReadableTrace() = default;
    ReadableTrace(const ReadableTrace&) = delete;
    ReadableTrace& operator=(const ReadableTrace&) = delete;

    // The lines to print now for this record (possibly none, or two).
    std::string Add(const host::TraceRecord& record);
    // The held key line, if any.
    std::string Flush();
    // The scenario line about to run.
    std::string CommandLine(std::string_view text);
    // A comment line of the scenario.
    std::string CommentLine(std::string_view text);
    // The closing line: the text that was typed.
    std::string TypedText(const std::vector<std::uint32_t>& characters);

protected:
    explicit ReadableTrace(bool colour) : words_(colour) {}

    // A key event at time t, with the character request that followed it at
    // once, or without one.
    virtual std::string KeyEvent(std::uint64_t t, const host::KeyLine& key,
                                 const host::CharLine* character) = 0;
    // Any other record, the start-up call's key line among them.
    virtual std::string Other(const host::TraceRecord& record) = 0;

    TraceWords words_;

private:
    std::string HeldDebugLines();

    std::optional<host::TraceRecord> heldKey_;  // a key line waiting for its character
    std::vector<host::TraceRecord> heldDebug_;  // debug lines that came while it waited
};

}  // namespace kbdsim
