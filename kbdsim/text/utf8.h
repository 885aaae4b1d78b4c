// UTF-8: characters to bytes and back, and widths counted in characters.
#pragma once

#include <cstddef>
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

// The code points of UTF-8 text; a byte that starts no valid sequence is
// taken as the character of its value, as Latin-1 would read it.
std::vector<std::uint32_t> DecodeUtf8(std::string_view text);

// Text padded with spaces to a width in characters, not bytes, so that
// columns of UTF-8 text line up.
std::string PadToWidth(std::string text, std::size_t width);

}  // namespace kbdsim
