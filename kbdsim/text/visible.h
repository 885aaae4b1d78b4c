// Characters and outside text written so that anything unprintable shows as
// an escape: for traces, messages and answers that people read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kbdsim {

// A character as people read it: quoted, control characters and anything
// unprintable written as escapes ("\r", "\x01", "\u{110000}").
std::string QuotedText(const std::vector<std::uint32_t>& characters);

// The characters as QuotedText writes them, at most `limit` of them, then
// how many more there are: "\"aaa\" and 1999997 characters more".
std::string CutQuotedText(const std::vector<std::uint32_t>& characters, std::size_t limit);

// A character as it stands in a sentence: itself when it prints, an escape
// in quotes otherwise ("\r", "\x01").
std::string ShownCharacter(std::uint32_t character);

// Text from outside (a script line, a word of it) as a message may show it:
// valid UTF-8 that prints stays, anything else is escaped ("\x1B", "\x00",
// "\u{FEFF}"), and what is longer than `limit` characters is cut, saying by
// how much.
std::string VisibleText(std::string_view text, std::size_t limit = 120);

}  // namespace kbdsim
