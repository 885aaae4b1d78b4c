// Scenario lines: one command per line, parsed into a Command or a message
// that says what is wrong with the line and what would be right.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host/windowing.h"

namespace kbdsim {

// ---------------------------------------------------------------- commands
struct StartCommand {};

// press, release and tap: key numbers 0..127.
struct KeysCommand {
    enum class Action { Press, Release, Tap };
    Action action;
    std::vector<std::uint8_t> keys;
};

// codes (one batch, then the interrupt) and queue (no interrupt).
struct CodesCommand {
    bool raiseInterrupt;
    std::vector<std::uint8_t> codes;
};

struct InterruptCommand {};

struct WaitCommand {
    std::uint32_t ms;
};

// type: the text's characters, and the key presses and releases that type
// them on the loaded layout, found before the command runs.
struct TypeCommand {
    std::vector<std::uint32_t> text;
    std::vector<std::pair<std::uint8_t, bool>> moves;  // key, and true for a press
};

struct PowerCommand {
    bool off;
};

struct GetInfoCommand {
    std::int32_t id;
    bool nullBlock;
};

struct SetModeCommand {
    std::optional<std::array<std::int32_t, 2>> settings;  // empty: a null block
    std::int32_t id;
};

struct InitStatesCommand {
    bool nullInfo;
};

// One character request as the windowing model makes it, with its options.
struct ToUnicodeCommand {
    host::CharacterRequest request;
};

// What a `set` line changes in the simulated handheld.
enum class Setting {
    SpiPresent,       // value: 1 present, 0 absent
    SpiFailNext,      // value: transactions
    UtilityPresent,   // value: 1 present, 0 absent
    DisplayPower,     // value: power state
    DisplayFail,      // value: 1 on, 0 off
    DisplaySetting1,  // value: the setting, signed
    DisplaySetting2,  // value: the setting, signed
    QzutilWindow,     // value: 1 present, 0 absent
    SharedWord604,    // value: 16 bits
    SharedWord1600,   // value: 32 bits, a window handle
    RasConnections,   // value: count
    LetterSwitch,     // value: the registry value
    LetterSwitchAbsent,
    Priority,  // value: the configured priority
    PriorityNone,
    FailMapping,  // value: 1 GPIO, 2 shared page, 3 control window
    FailEvent,
    FailThread,
    FailPriority,
    ControllerBusyStuck,  // value: 1 stuck, 0 normal
};

struct SetCommand;
// What a set line changes in the simulated handheld.
using SettingEffect = void (*)(const SetCommand& command);

struct SetCommand {
    Setting setting;
    std::uint32_t value = 0;
    SettingEffect apply = nullptr;  // from the line's row of the set table
};

using Command = std::variant<StartCommand, KeysCommand, CodesCommand, InterruptCommand, WaitCommand,
                             PowerCommand, GetInfoCommand, SetModeCommand, InitStatesCommand,
                             ToUnicodeCommand, SetCommand, TypeCommand>;

// Commands that start the driver first when no start came before them.
bool StartsDriverFirst(const Command& command);

// ---------------------------------------------------------------- parsing
// A parsed line: a command, nothing (blank or comment), or what is wrong.
struct ParsedLine {
    std::optional<Command> command;
    std::string error;  // empty when the line is good
    // A word given as a key that names none, so that the caller can say
    // which key gives it when it is a character of the layout.
    std::string unknownKey;
};

// Where the parser's messages send people, and the commands of their own
// that a caller adds to the scenario's (the live session's help and quit).
struct ParseContext {
    std::string_view helpPointer = "kbdsim --help";
    std::vector<std::string_view> ownCommands;
};

ParsedLine ParseLine(std::string_view line, const ParseContext& context = {});

// ---------------------------------------------------------------- the command table
// What `kbdsim --help` (and, later, a `help` command) lists.
struct CommandHelp {
    const char* usage;
    const char* summary;
};
extern const std::vector<CommandHelp> kCommandHelp;
extern const std::vector<CommandHelp> kSetHelp;
// The words that may follow "set", in the order of its help.
std::vector<std::string_view> SetNames();

// Help entries as two aligned columns, usage and summary.
std::string HelpColumns(const std::vector<CommandHelp>& entries);

// " (did you mean 'press' or 'release'?)", or nothing when no word is close.
std::string DidYouMean(std::string_view typed, const std::vector<std::string_view>& known);

}  // namespace kbdsim
