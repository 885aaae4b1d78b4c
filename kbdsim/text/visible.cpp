/*
 * Writes characters so that people can read them, replacing control characters with escapes.
 * AppendVisible does this for one character. QuotedText wraps its results in quotes,
 * ShownCharacter takes the quotes off again when they are not needed, and VisibleText applies it
 * to undecoded bytes up to a limit.
 */
#include "kbdsim/text/visible.h"

#include <cinttypes>

#include "kbdsim/text/format.h"
#include "kbdsim/text/utf8.h"

namespace kbdsim {
namespace {

// The escapes of control characters that have a letter of their own.
struct NamedEscape {
    std::uint32_t character;
    const char* escape;
};
constexpr NamedEscape kNamedEscapes[] = {
    {'\a', "\\a"}, {'\b', "\\b"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\v', "\\v"},
    {'\f', "\\f"}, {'\r', "\\r"}, {0x1B, "\\e"}, {'"', "\\\""}, {'\\', "\\\\"},
};

void AppendVisible(std::string& text, std::uint32_t c)
{
    // The table comes first because most of its entries are control characters that the range test
    // below would write as hex: 0x0D must give \r, not \x0D.
    for (const NamedEscape& named : kNamedEscapes) {
        if (named.character == c) {
            text += named.escape;
            return;
        }
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        text += Format("\\x%02" PRIX32, c);
    else if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
        text += Format("\\u{%" PRIX32 "}", c);
    else
        text += Utf8(c);
}

// Characters that print nothing, or turn the text around.
bool Invisible(std::uint32_t c)
{
    return c == 0xFEFF || c == 0x2028 || c == 0x2029 || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E);
}

}  // namespace

std::string QuotedText(const std::vector<std::uint32_t>& characters)
{
    std::string text = "\"";
    for (std::uint32_t c : characters)
        AppendVisible(text, c);
    return text + "\"";
}

std::string ShownCharacter(std::uint32_t c)
{
    if (c == '"' || c == '\\')
        return std::string(1, static_cast<char>(c));
    std::string quoted = QuotedText({c});
    // The backslash itself has returned already, so one after the opening quote can only begin an
    // escape. A space also keeps its quotes, as it would vanish in a sentence: a stays bare, while
    // 0x0D shows as "\r".
    bool plain = c > 0x20 && quoted[1] != '\\';
    return plain ? quoted.substr(1, quoted.size() - 2) : quoted;
}

std::string VisibleText(std::string_view text, std::size_t limit)
{
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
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
        if (c == '"' || c == '\\')
            shown += static_cast<char>(c);
        else if (Invisible(c))
            shown += Format("\\u{%" PRIX32 "}", c);
        else
            AppendVisible(shown, c);
    }
    return shown;
}

}  // namespace kbdsim
