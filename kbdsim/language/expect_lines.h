// expect lines: what a scenario checks, with the one table of the modes it
// can ask about, which the parser, the help, Tab completion and the
// messages of a failed check all read; and the | lines of an expect trace
// block.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/language/arguments.h"
#include "kbdsim/language/commands.h"

namespace kbdsim {

// A mode as expect lines name it, and as their messages do.
struct ExpectModeRow {
    std::string_view words;  // as the line writes it: "capslock", "keystate capslock"
    ExpectedMode mode;
    std::string_view name;    // as a sentence names it: "Caps Lock"
    std::string_view source;  // whose word it is: "as the driver last reported it"
};
const std::vector<ExpectModeRow>& ExpectModes();
const ExpectModeRow& ExpectModeRowOf(ExpectedMode mode);

// The mode words as help lists them: "capslock, altgrlock, overlay or
// keystate capslock".
std::string ExpectModeWords();

// The trace kinds a full expect trace block may name, as the trace does.
const std::vector<std::string_view>& TraceKinds();

// expect typed TEXT | expect typed "TEXT" | expect MODE on|off |
// expect trace [full [KIND...]]
std::optional<Command> ParseExpect(Arguments& args);

// | TEXT
std::optional<Command> ParseTraceLine(Arguments& args);

// Whether the line is an expect trace line, which starts a block: for a
// runner that draws the trace for blocks only where a file has one.
bool StartsTraceBlock(std::string_view line);

// What Tab offers after `expect` and the words before the one typed.
std::vector<std::string> ExpectCompletion(const std::vector<std::string_view>& before);

}  // namespace kbdsim
