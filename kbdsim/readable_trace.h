// The trace as people read it, in full or brief; the JSON Lines for programs
// are kbdsim/json_trace.h's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/trace.h"
#include "kbdsim/chart.h"
#include "kbdsim/text/format.h"
#include "kbdsim/text/utf8.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {

// The platform's name of a virtual key ("VK_LSHIFT"), or its number in hex.
std::string VirtualKeyName(std::uint32_t vk);

// The readable trace. A key line waits for the character line that follows
// it at once, so that one line shows the event and what it typed.
//
// In full, every trace line is shown. The brief form shows one line per key
// event (the key's number and name, press, repeat or release, the character
// or dead key, the modifiers by name) and the device's actions in words; the
// SPI reads, frames, acknowledgements, pulses, register writes and thread
// priority show only when they fail.
class ReadableTrace {
public:
    explicit ReadableTrace(bool colour, bool brief = false) : colour_(colour), brief_(brief) {}

    // Where the brief form learns key numbers and dead keys: asked once, at
    // the first key event. Without it keys are named by their virtual keys.
    void UseLayout(std::function<const LayoutChart*()> layout) { layout_ = std::move(layout); }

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

private:
    std::string Line(std::uint64_t t, std::string_view kind, std::string_view colour,
                     const std::string& text) const;
    std::string KeyText(const host::KeyLine& key, const host::CharLine* character) const;
    std::string CharText(const host::CharLine& line) const;
    std::string Describe(const host::TraceBody& body);
    std::string EscapeText(const host::EscapeLine& escape);
    std::string Paint(std::string_view colour, const std::string& text) const;
    std::string AddBrief(const host::TraceRecord& record);
    std::string BriefKeyText(const host::KeyLine& key, const host::CharLine& character);
    std::optional<std::uint8_t> KeyNumber(const host::KeyLine& key);

    bool colour_;
    bool brief_;
    std::function<const LayoutChart*()> layout_;
    const LayoutChart* chart_ = nullptr;
    bool askedLayout_ = false;
    std::vector<std::uint8_t> readCodes_;  // the codes of the latest SPI read
    bool altGrLock_ = false;               // as the utility driver was told
    bool overlay_ = false;
    std::optional<host::TraceRecord> heldKey_;
    std::array<std::optional<std::int32_t>, 2> settingRead_;  // display settings 1 and 2
};

}  // namespace kbdsim
