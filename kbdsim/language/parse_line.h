// A scenario line parsed against the command table: a command with its row,
// nothing (a blank or comment line), or what is wrong with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kbdsim/language/command_table.h"
#include "kbdsim/language/commands.h"
#include "kbdsim/language/key_lookup.h"

namespace kbdsim {

struct ParsedLine {
    std::optional<Command> command;
    const CommandRow* row = nullptr;  // the command's row, which holds its effect
    std::string error;                // empty when the line is good
    // A word given as a key that names none, so that the caller can say
    // which key gives it when it is a character of the layout.
    std::string unknownKey;
};

// `keys`: where key words that are no number or fixed name are looked up
// (the layout's labels); null where no layout is at hand.
ParsedLine ParseLine(std::string_view line, const Dialect& dialect = kScenarioDialect,
                     KeyLookup* keys = nullptr);

}  // namespace kbdsim
