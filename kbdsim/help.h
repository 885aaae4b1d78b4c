// The help texts, built from the command tables and the key names, so that
// --help, the live session's `help` and the parser never disagree.
#pragma once

#include <string>
#include <vector>

namespace kbdsim {

// What `kbdsim --help` prints after the options.
std::string ScenarioHelp();

// What `help TOPIC` prints in a live session: every command without a topic;
// one command; `set`; `keys`. An unknown topic says which ones there are.
std::string LiveHelp(const std::string& topic);

// The topics `help` knows, for completion.
std::vector<std::string> HelpTopics();

}  // namespace kbdsim
