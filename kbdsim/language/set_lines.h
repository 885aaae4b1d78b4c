// Set lines: what `set` changes in the simulated handheld, one row of a
// table for each thing it sets.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "kbdsim/language/arguments.h"
#include "kbdsim/language/command_help.h"
#include "kbdsim/language/commands.h"

namespace kbdsim {

// The words after "set", as a SetCommand.
std::optional<Command> ParseSet(Arguments& args);

// The words that may follow "set", in the order of its help.
std::vector<std::string_view> SetNames();

// A help line for each form of a set line.
const std::vector<CommandHelp>& SetHelp();

}  // namespace kbdsim
