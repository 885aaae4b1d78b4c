// Trace lines as kbdsim prints them: JSON Lines for programs, and a readable
// trace for people.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/trace.h"

namespace kbdsim {

// One JSON object, without the line end: t, kind, then the kind's fields.
std::string JsonLine(const host::TraceRecord& record);

// The platform's name of a virtual key ("VK_LSHIFT"), or its number in hex.
std::string VirtualKeyName(std::uint32_t vk);

// A character as people read it: quoted, control characters and anything
// unprintable written as escapes ("\r", "\x01", "\u{110000}").
std::string QuotedText(const std::vector<std::uint32_t>& characters);

// The readable trace. A key line waits for the character line that follows
// it at once, so that one line shows the event and what it typed.
class ReadableTrace {
public:
    explicit ReadableTrace(bool colour) : colour_(colour) {}

    // The lines to print now for this record (possibly none, or two).
    std::string Add(const host::TraceRecord& record);
    // The held key line, if any.
    std::string Flush();
    // The scenario line about to run.
    std::string CommandLine(std::string_view text);
    // The closing line: the text that was typed.
    std::string TypedText(const std::vector<std::uint32_t>& characters);

private:
    std::string Line(std::uint64_t t, std::string_view kind, std::string_view colour,
                     const std::string& text) const;
    std::string KeyText(const host::KeyLine& key, const host::CharLine* character) const;
    std::string CharText(const host::CharLine& line) const;
    std::string Describe(const host::TraceBody& body);
    std::string EscapeText(const host::EscapeLine& escape);
    std::string Paint(std::string_view colour, const std::string& text) const;

    bool colour_;
    std::optional<host::TraceRecord> heldKey_;
    std::array<std::optional<std::int32_t>, 2> settingRead_;  // display settings 1 and 2
};

}  // namespace kbdsim
