/*
 * Splits, lowercases, wraps and lists words, byte by byte and with no state between calls.
 * SplitWords returns views, so the line's storage must outlive them; the other functions return
 * strings of their own.
 */
#include "kbdsim/text/words.h"

#include <cctype>

namespace kbdsim {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // Without the unsigned char cast, a byte above 0x7F could reach tolower as a negative value,
    // which is undefined.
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
        // Trailing blanks leave i equal to start, so no empty word is added.
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string Wrap(const std::vector<std::string>& words, std::size_t width, std::size_t indent)
{
    std::string text;
    std::string line;
    for (const std::string& word : words) {
        // The indent is not counted in the width, and a word longer than the width gets a line to
        // itself, uncut.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            text += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty())
        text += std::string(indent, ' ') + line + "\n";
    return text;
}

std::string Alternatives(const std::vector<std::string_view>& words, std::string_view quote)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            text += i + 1 == words.size() ? " or " : ", ";
        text += std::string(quote) + std::string(words[i]) + std::string(quote);
    }
    return text;
}

}  // namespace kbdsim
