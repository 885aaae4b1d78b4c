// The help texts, built from the command table, the set table and the key
// names, so that --help, the live session's `help` and the parser never
// disagree.
#pragma once

#include <string>
#include <vector>

#include "kbdsim/language/command_help.h"

namespace kbdsim {

// The lines the live session keeps in ~/.kbdsim_history.
inline constexpr int kLiveHistoryLines = 1000;

// Help lines as two aligned columns, usage and summary.
std::string HelpColumns(const std::vector<CommandHelp>& lines);

// What `kbdsim --help` prints after the options, with the paragraph on the
// layouts that the front end knows.
std::string ScenarioHelp(const std::string& layouts);

// What `help TOPIC` prints in a live session: every command without a topic;
// one command; `set`; `keys`. An unknown topic says which ones there are.
std::string LiveHelp(const std::string& topic);

}  // namespace kbdsim
