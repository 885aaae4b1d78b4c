/*
 * Turns code points into UTF-8 and back, and makes outside text fit to print by writing control
 * and invisible characters as escapes. NextUtf8 decodes one sequence at a time, and VisibleText
 * walks a whole text with it, handing what prints or has a short escape to AppendVisible, which
 * falls back on AppendUtf8. Padding, lower case and word splitting stand apart, and nothing here
 * keeps state between calls.
 */
#include "kbdsim/text.h"

#include <cctype>
#include <cinttypes>

namespace kbdsim {
namespace {

// The size of the code point picks one to four bytes: the lead byte takes the top bits and each
// further byte takes six, marked with 0x80. The euro sign, 0x20AC, gives E2 82 AC.
void AppendUtf8(std::string& text, std::uint32_t c)
{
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
}

void AppendVisible(std::string& text, std::uint32_t c)
{
    switch (c) {
        case '\a':
            text += "\\a";
            return;
        case '\b':
            text += "\\b";
            return;
        case '\t':
            text += "\\t";
            return;
        case '\n':
            text += "\\n";
            return;
        case '\v':
            text += "\\v";
            return;
        case '\f':
            text += "\\f";
            return;
        case '\r':
            text += "\\r";
            return;
        case 0x1B:
            text += "\\e";
            return;
        case '"':
            text += "\\\"";
            return;
        case '\\':
            text += "\\\\";
            return;
        default:
            break;
    }
    // The named escapes have returned by now, and the highest value here is 0x9F, so two digits
    // are enough. Surrogates and values past 0x10FFFF are not characters, and are spelled out
    // rather than encoded.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        text += Format("\\x%02" PRIX32, c);
    else if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
        text += Format("\\u{%" PRIX32 "}", c);
    else
        AppendUtf8(text, c);
}

}  // namespace

std::string Utf8(std::uint32_t character)
{
    std::string text;
    AppendUtf8(text, character);
    return text;
}

Utf8Character NextUtf8(std::string_view text, std::size_t i)
{
    // The caller keeps i below text.size(), because the lead byte is read without a check.
    unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    std::uint32_t c = length == 1   ? lead
                      : length == 2 ? lead & 0x1Fu
                      : length == 3 ? lead & 0x0Fu
                                    : lead & 0x07u;
    // The length is tested before the loop, so a sequence cut off by the end of the text is
    // refused without reading past it.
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

std::string VisibleText(std::string_view text, std::size_t limit)
{
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        // The limit counts characters read, a bad byte being one, so escapes can make the result
        // longer than the limit.
        if (characters == limit) {
            shown += "… (" + std::to_string(text.size() - i) + " more bytes)";
            break;
        }
        Utf8Character next = NextUtf8(text, i);
        if (!next.character) {
            shown += Format("\\x%02X", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        i += next.length;
        std::uint32_t c = *next.character;
        // AppendVisible would put a backslash before these two. The result is not wrapped in
        // quotes, so they stay bare.
        if (c == '"' || c == '\\')
            shown += static_cast<char>(c);
        else if (c == 0xFEFF || c == 0x2028 || c == 0x2029 || (c >= 0x200B && c <= 0x200F) ||
                 (c >= 0x202A && c <= 0x202E))
            shown += Format("\\u{%" PRIX32 "}", c);  // invisible, or turns the text around
        else
            AppendVisible(shown, c);
    }
    return shown;
}

std::string QuotedText(const std::vector<std::uint32_t>& characters)
{
    std::string text = "\"";
    for (std::uint32_t c : characters)
        AppendVisible(text, c);
    return text + "\"";
}

std::string PadToWidth(std::string text, std::size_t width)
{
    std::size_t characters = 0;
    // Bytes of the form 10xxxxxx continue a character, so only the others count: é is two bytes
    // but one character.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++characters;
    if (characters < width)
        text.append(width - characters, ' ');
    return text;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The cast matters: tolower is undefined for the negative values that a signed char gives to
    // bytes from 0x80 up.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::vector<std::string_view> SplitWords(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

}  // namespace kbdsim
