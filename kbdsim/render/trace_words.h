// The trace's lines in words, as both readable forms (full_trace.h,
// brief_trace.h) show them: the names of virtual keys and events, what each
// device line says, and the colours of a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/trace.h"

namespace kbdsim {

inline constexpr std::string_view kDim = "\x1b[2m";
inline constexpr std::string_view kBold = "\x1b[1m";
inline constexpr std::string_view kRed = "\x1b[31m";
inline constexpr std::string_view kGreen = "\x1b[32m";
inline constexpr std::string_view kYellow = "\x1b[33m";
inline constexpr std::string_view kBlue = "\x1b[34m";
inline constexpr std::string_view kMagenta = "\x1b[35m";
inline constexpr std::string_view kCyan = "\x1b[36m";
inline constexpr std::string_view kReset = "\x1b[0m";

// The two marks key translation puts on some events' virtual-key words: an
// event it made up beside a key's own, and a key it delivers in its own way.
// They have no names, so they are shown as they are, together in one bracket.
inline constexpr std::uint32_t kMadeUpMark = 0x01000000;
inline constexpr std::uint32_t kMarks = 0x03000000;

// In a shift-state word: the key went into an Alt+number entry.
inline constexpr std::uint32_t kShiftAltNumberEntry = 0x2000;

// A virtual-key word: its key's name, the marks key translation put on it,
// the whole word where it carries more.
std::string VirtualKeyWord(std::uint32_t vk);

// What an event without a character is for, where the driver made it up or
// gave it a role: "dummy stroke", "chord key 3". Empty for the others.
std::string EventRole(std::uint32_t vk, std::uint32_t flags);

// "press", "re-press" (a press of a key the windowing model holds down),
// "repeat" (an auto-repeat) or "release", from the event's flags, the
// windowing model's event word and whether the driver delivered it on its
// own.
std::string EventAction(std::uint32_t flags, std::uint32_t event, bool autoRepeat);

// A report to the utility driver: "AltGr lock on (mode 0x69)".
std::string ModeText(const host::ModeLine& mode);

// The colour a line of this kind is painted in.
std::string_view ColourOf(const host::TraceBody& body);

// Whether the line tells of something that failed.
bool IsFailure(const host::TraceBody& body);

// Whether a display escape reads one of the two display settings (rather
// than writing it, or being another escape).
bool IsDisplaySettingRead(const host::EscapeLine& escape);

class TraceWords {
public:
    // `raw`: every word of each line shown, for the full form; the brief form
    // keeps to what the words mean.
    explicit TraceWords(bool colour, bool raw = false);

    // The text in the colour, when painting for a terminal.
    std::string Paint(std::string_view colour, const std::string& text) const;
    // The time column of a line: "    600 ms  ".
    std::string Time(std::uint64_t t) const;
    // A key event in full, with the character its request gave, or alone.
    std::string KeyText(const host::KeyLine& key, const host::CharLine* character,
                        bool autoRepeat) const;
    // Any line in full. A read of a display setting is remembered, so that
    // the write that follows can say which way the setting went.
    std::string Describe(const host::TraceBody& body);

private:
    std::string CharText(const host::CharLine& line) const;
    std::string EscapeText(const host::EscapeLine& escape);
    std::string EscapeMeaning(const host::EscapeLine& escape);
    // What a key event's character request wrote that its words above do
    // not say: a count other than 1, an error, a character slot written
    // where none is due, an event word other than its action's.
    std::string Unusual(const host::KeyLine& key, const host::CharLine& c,
                        const std::string& action) const;

    bool colour_;
    bool raw_;
    std::array<std::optional<std::int32_t>, 2> settingRead_;  // display settings 1 and 2
};

}  // namespace kbdsim
