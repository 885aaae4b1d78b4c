// The commands as data: one row per command, with everything about it, so
// that the parser, the help, "did you mean" and Tab completion all read the
// same rows. The live session's own commands are rows like the others.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/language/arguments.h"
#include "kbdsim/language/command_help.h"
#include "kbdsim/language/commands.h"
#include "kbdsim/language/session.h"

namespace kbdsim {

// How a command's arguments are written: as words, or as the rest of the
// line, taken whole (type's text, which may hold blanks and #).
enum class Syntax { Words, Text };

// Where a command may stand: in any scenario, or only at a live session's
// prompt.
enum class Scope { Scenario, LiveSession };

// Reads the arguments into the command, or fails them (Arguments::Error).
using Parser = std::optional<Command> (*)(Arguments& args);
// What the command does, run when its line runs.
using Effect = void (*)(Session& session, const Command& command);
// The words Tab may complete a word after the name with, given the words
// between the name and it; empty where there are none.
using Completion = std::vector<std::string> (*)(const std::vector<std::string_view>& before);

struct CommandRow {
    std::string_view name;
    std::string_view alias;  // another name that works the same, not listed; may be empty
    Syntax syntax;
    Scope scope;
    Parser parse;
    Effect effect;
    Completion complete;            // null where Tab has nothing to offer
    std::vector<CommandHelp> help;  // a line for each form; the first is the usage messages quote
};

// Every command, in the order of their help.
const std::vector<CommandRow>& CommandTable();

// The rows of the commands a front end accepts, and where its messages send
// people for help.
struct Dialect {
    Scope scope;  // LiveSession: every row; Scenario: those of scenarios
    std::string_view helpPointer;
};
inline constexpr Dialect kScenarioDialect{Scope::Scenario, "kbdsim --help"};
inline constexpr Dialect kLiveDialect{Scope::LiveSession, "help"};

bool InDialect(const CommandRow& row, const Dialect& dialect);

// Whether a command's name is a word (a letter first), not a mark such as
// the | of a trace block's lines, which needs no blank after it.
bool IsWordName(std::string_view name);

// The names of the dialect's commands that are words, each once, in the
// table's order.
std::vector<std::string_view> CommandNames(const Dialect& dialect);

}  // namespace kbdsim
