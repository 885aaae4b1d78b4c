/*
 * Converts between code points and UTF-8 bytes, and pads text by characters rather than bytes.
 * DecodeUtf8 repeats NextUtf8 over a whole text, stepping by the length it returns. That length is
 * at least 1 even for a bad byte, so the walk ends.
 */
#include "kbdsim/text/utf8.h"

namespace kbdsim {

// Each range of code points has its own byte count. For é, 0xE9, the top bits 3 give the lead byte
// C3 and the low six bits 0x29 give A9.
std::string Utf8(std::uint32_t c)
{
    std::string text;
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

Utf8Character NextUtf8(std::string_view text, std::size_t i)
{
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // A continuation byte such as 0x80 matches none of the lead patterns, so it gets length 0 and
    // is refused below.
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    std::uint32_t c = length == 1   ? lead
                      : length == 2 ? lead & 0x1Fu
                      : length == 3 ? lead & 0x0Fu
                                    : lead & 0x07u;
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        valid = (next & 0xC0) == 0x80;
        c = (c << 6) | (next & 0x3Fu);
    }
    if (!valid)
        return {std::nullopt, 1};
    return {c, length};
}

std::vector<std::uint32_t> DecodeUtf8(std::string_view text)
{
    std::vector<std::uint32_t> characters;
    for (std::size_t i = 0; i < text.size();) {
        Utf8Character next = NextUtf8(text, i);
        // A lone byte 0xE9 becomes character 0xE9, so each byte of the text is accounted for in
        // the result.
        characters.push_back(next.character.value_or(static_cast<unsigned char>(text[i])));
        i += next.length;
    }
    return characters;
}

std::string PadToWidth(std::string text, std::size_t width)
{
    std::size_t characters = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++characters;
    if (characters < width)
        text.append(width - characters, ' ');
    return text;
}

}  // namespace kbdsim
