/*
 * Turns characters into backslash escapes and reads such escapes back. One table of named escapes
 * drives the writer, the reader and the list quoted in error messages, so a new row changes all
 * three. The reader expects its index just after the backslash and moves it past the escape only
 * on success; on failure it fills the error and leaves the index where it was.
 */
#include "kbdsim/text/escapes.h"

#include <cinttypes>

#include "kbdsim/text/format.h"
#include "kbdsim/text/utf8.h"

namespace kbdsim {

namespace {

// The characters that have an escape of their own, and its letter.
struct NamedEscape {
    std::uint32_t character;
    char letter;
};
constexpr NamedEscape kNamedEscapes[] = {
    {'"', '"'},  {'\\', '\\'}, {'\a', 'a'}, {'\b', 'b'}, {'\t', 't'},
    {'\n', 'n'}, {'\v', 'v'},  {'\f', 'f'}, {'\r', 'r'}, {0x1B, 'e'},
};

constexpr std::uint32_t kLastCharacter = 0x10FFFF;
constexpr std::size_t kMostCodeDigits = 8;  // a 32-bit word

// Every value accepted here is below 0xA0, so two digits after \x always hold it.
bool IsControl(std::uint32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

bool IsNoCharacter(std::uint32_t c)
{
    return (c >= 0xD800 && c < 0xE000) || c > kLastCharacter;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

void AppendCodeEscape(std::string& text, std::uint32_t c)
{
    text += Format("\\u{%" PRIX32 "}", c);
}

void AppendEscaped(std::string& text, std::uint32_t c)
{
    // Named escapes go first because most are control characters too: a tab becomes \t, not \x09.
    for (const NamedEscape& named : kNamedEscapes) {
        if (named.character == c) {
            text += '\\';
            text += named.letter;
            return;
        }
    }
    if (IsControl(c))
        text += Format("\\x%02" PRIX32, c);
    else if (IsNoCharacter(c))
        AppendCodeEscape(text, c);
    else
        text += Utf8(c);
}

std::optional<std::uint32_t> ReadEscape(std::string_view text, std::size_t& i,
                                        std::string_view where, std::string& error)
{
    if (i >= text.size()) {
        error = "a backslash ends the text of " + std::string(where) + ": the escapes are " +
                EscapeList();
        return std::nullopt;
    }
    char letter = text[i];
    for (const NamedEscape& named : kNamedEscapes) {
        if (named.letter == letter) {
            ++i;
            return named.character;
        }
    }
    if (letter == 'x') {
        // A missing digit and a bad one both give -1. For x1B, 1 * 16 + 11 gives 27, and the index
        // moves on by 3.
        int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            error = "\\x takes two hexadecimal digits in " + std::string(where) + " (\\x1B)";
            return std::nullopt;
        }
        i += 3;
        return static_cast<std::uint32_t>(high * 16 + low);
    }
    if (letter == 'u') {
        std::size_t close = text.find('}', i);
        // The opening brace is checked before the subtraction, so the closing one is at i + 2 or
        // later and the length can't wrap. For u{20AC} it is at i + 6, leaving four digits.
        std::string_view digits =
            close == std::string_view::npos || i + 1 >= text.size() || text[i + 1] != '{'
                ? std::string_view()
                : text.substr(i + 2, close - i - 2);
        std::uint64_t value = 0;
        // Eight digits fill 32 bits at most, so the cast below loses nothing. Surrogates and
        // values above 0x10FFFF are accepted.
        bool good = !digits.empty() && digits.size() <= kMostCodeDigits;
        for (char digit : digits) {
            good = good && HexDigit(digit) >= 0;
            value = value * 16 + static_cast<std::uint64_t>(good ? HexDigit(digit) : 0);
        }
        if (!good) {
            error = "\\u takes one to eight hexadecimal digits in braces in " + std::string(where) +
                    " (\\u{20AC})";
            return std::nullopt;
        }
        i = close + 1;
        return static_cast<std::uint32_t>(value);
    }
    std::string shown;
    // Decodes the whole character, so that the message doesn't show just the first byte of a
    // longer one.
    Utf8Character next = NextUtf8(text, i);
    if (next.character)
        AppendEscaped(shown, *next.character);
    else
        shown = Format("\\x%02X", static_cast<unsigned char>(letter));
    error = "unknown escape '\\" + shown + "' in " + std::string(where) + ": the escapes are " +
            EscapeList();
    return std::nullopt;
}

std::string EscapeList()
{
    std::string list;
    for (const NamedEscape& named : kNamedEscapes) {
        list += list.empty() ? "\\" : " \\";
        list += named.letter;
    }
    return list + " \\xHH and \\u{H...}";
}

}  // namespace kbdsim
