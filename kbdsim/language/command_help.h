// A line of help: a command's usage and what it does, as `kbdsim --help` and
// the live session's help list them in two columns.
#pragma once

#include <string>

namespace kbdsim {

struct CommandHelp {
    std::string usage;  // empty for a line that goes on with the summary above
    std::string summary;
};

}  // namespace kbdsim
