/*
 * Turns code points or raw bytes into text for people, with unprintable characters as escapes. The
 * code-point functions build on QuotedText, which leaves escaping to AppendEscaped; VisibleText
 * walks UTF-8 through NextUtf8 and escapes invisible characters too.
 */
#include "kbdsim/text/visible.h"

#include <cinttypes>

#include "kbdsim/text/escapes.h"
#include "kbdsim/text/format.h"
#include "kbdsim/text/utf8.h"

namespace kbdsim {
namespace {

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
        AppendEscaped(text, c);
    return text + "\"";
}

std::string CutQuotedText(const std::vector<std::uint32_t>& characters, std::size_t limit)
{
    // A list of exactly the limit is shown whole, so the count below is at least 1.
    if (characters.size() <= limit)
        return QuotedText(characters);
    std::vector<std::uint32_t> shown(characters.begin(),
                                     characters.begin() + static_cast<std::ptrdiff_t>(limit));
    return QuotedText(shown) + " and " + std::to_string(characters.size() - limit) +
           " characters more";
}

std::string ShownCharacter(std::uint32_t c)
{
    // QuotedText would escape these two, and the backslash test below would then keep them in
    // quotes.
    if (c == '"' || c == '\\')
        return std::string(1, static_cast<char>(c));
    std::string quoted = QuotedText({c});
    bool plain = c > 0x20 && quoted[1] != '\\';
    return plain ? quoted.substr(1, quoted.size() - 2) : quoted;
}

std::string VisibleText(std::string_view text, std::size_t limit)
{
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        // The limit counts input characters, not the longer escapes, and the undecoded rest is
        // counted in bytes: 121 ASCII letters at limit 120 end in "… (1 more bytes)".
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
            AppendCodeEscape(shown, c);
        else
            AppendEscaped(shown, c);
    }
    return shown;
}

}  // namespace kbdsim
