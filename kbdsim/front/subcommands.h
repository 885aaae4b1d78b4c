// The commands besides running a scenario: each asks a layout's library
// about its keys, in a process of its own, and prints what it answers.
#pragma once

#include <string>
#include <vector>

#include "kbdsim/front/library.h"

namespace kbdsim {

// kbdsim chart: the layout's chart as SVG, to `out` ("-": standard output).
[[noreturn]] void DrawChart(const LibraryChoice& library, const std::string& out);

// kbdsim howto: every way to type each character of the words, as text or,
// with `json`, as JSON Lines. Blanks part the characters of a word; a word
// of blanks only asks about the blank.
[[noreturn]] void AnswerHowTo(const LibraryChoice& library, const std::vector<std::string>& words,
                              bool json);

// kbdsim keys: every key of the layout, one a line, as text or JSON.
[[noreturn]] void ListKeys(const LibraryChoice& library, bool json);

}  // namespace kbdsim
