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
    // `raw`: every word shown (the full form).
    explicit ReadableTrace(bool colour, bool raw = false) : words_(colour, raw) {}

    // A key event at time t, with the character request that followed it at
    // once, or without one; `autoRepeat` when the driver delivered it on its
    // own, not for a key code of an interrupt.
    virtual std::string KeyEvent(std::uint64_t t, const host::KeyLine& key,
                                 const host::CharLine* character, bool autoRepeat) = 0;
    // Any other record, the start-up call's key line among them.
    virtual std::string Other(const host::TraceRecord& record) = 0;

    TraceWords words_;

private:
    // Follows the interrupts: a key event between an interrupt's read of the
    // key codes and its acknowledgement is the driver's answer to a code;
    // any other is an auto-repeat.
    void FollowInterrupts(const host::TraceBody& body);

    std::string HeldDebugLines();

    std::optional<host::TraceRecord> heldKey_;  // a key line waiting for its character
    std::vector<host::TraceRecord> heldDebug_;  // debug lines that came while it waited
    bool heldAutoRepeat_ = false;               // whether that key line is an auto-repeat
    // Between an interrupt's read of the key codes, or the power-on read
    // that collected codes for the next interrupt, and the acknowledgement.
    bool serving_ = false;
};

}  // namespace kbdsim
