// Text as kbdsim shows it: UTF-8 encoding and decoding, and characters and
// outside text written so that anything unprintable shows as an escape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kbdsim {

// A character in UTF-8, whatever it is (the whole range up to 0x1FFFFF).
std::string Utf8(std::uint32_t character);

// The character that starts at byte `i` of UTF-8 text, and its length in
// bytes; no character (and length 1) for a byte that starts no valid sequence.
struct Utf8Character {
    std::optional<std::uint32_t> character;
    std::size_t length;
};
Utf8Character NextUtf8(std::string_view text, std::size_t i);

// A character as people read it: quoted, control characters and anything
// unprintable written as escapes ("\r", "\x01", "\u{110000}").
std::string QuotedText(const std::vector<std::uint32_t>& characters);

// Text from outside (a script line, a word of it) as a message may show it:
// valid UTF-8 that prints stays, anything else is escaped ("\x1B", "\x00",
// "\u{FEFF}"), and what is longer than `limit` characters is cut, saying by
// how much.
std::string VisibleText(std::string_view text, std::size_t limit = 120);

// Text padded with spaces to a width in characters, not bytes, so that
// columns of UTF-8 text line up.
std::string PadToWidth(std::string text, std::size_t width);

// ASCII letters in lower case; other bytes as they are.
std::string Lower(std::string_view text);

// The words of a line, split at blanks.
std::vector<std::string_view> SplitWords(std::string_view line);

// printf-style formatting into a string, for short fields (at most 255 bytes).
template <typename... Values>
std::string Format(const char* format, Values... values);

}  // namespace kbdsim

#include <cstdio>

template <typename... Values>
std::string kbdsim::Format(const char* format, Values... values)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}
