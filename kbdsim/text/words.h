// Words: a line split at blanks, compared in any case, and listed in a
// sentence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kbdsim {

// ASCII letters in lower case; other bytes as they are.
std::string Lower(std::string_view text);

// The words of a line, split at blanks. Each is a view into the line.
std::vector<std::string_view> SplitWords(std::string_view line);

// The words in lines of at most `width` bytes, each indented by `indent`
// blanks and ended by a newline.
std::string Wrap(const std::vector<std::string>& words, std::size_t width, std::size_t indent = 0);

// The words as a sentence lists them, "a, b or c", each between `quote`s.
std::string Alternatives(const std::vector<std::string_view>& words, std::string_view quote = "");

}  // namespace kbdsim
