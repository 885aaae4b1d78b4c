// The commands of a scenario line, as records: what the line says, parsed,
// and nothing of how it is done. The simulated handheld runs the first kind;
// a live session's own commands (help, quit, howto, keys, chart) act on the
// session.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/windowing.h"

namespace kbdsim {

// ---------------------------------------------------------------- the handheld's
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
    ControllerBusyStuck,       // value: 1 stuck, 0 normal
    ControllerBusyStuckAfter,  // value: bytes of a frame exchanged before it sticks
    ControllerAnnounce,        // value: the count the direct path announces
    ControllerAnnounceHeld,
    ControllerClockStopped,  // value: 1 stopped, 0 running
    ControllerLoseByte,      // value: the n-th byte written from now
    ControllerTransmitFull,  // value: 1 full, 0 normal
    ControllerReceiveNoise,  // value: 1 noise, 0 normal
    ControllerStale,         // value: stale bytes left in the receive FIFO
};

struct SetCommand;
// What a set line changes in the emulated handheld (host/).
using SettingEffect = void (*)(const SetCommand& command);

struct SetCommand {
    Setting setting;
    std::uint32_t value = 0;
    SettingEffect apply = nullptr;  // from the line's row of the set table
};

using HandheldCommand = std::variant<StartCommand, KeysCommand, CodesCommand, InterruptCommand,
                                     WaitCommand, PowerCommand, GetInfoCommand, SetModeCommand,
                                     InitStatesCommand, ToUnicodeCommand, SetCommand, TypeCommand>;

// ---------------------------------------------------------------- the live session's own
// help [TOPIC]: a command, set or keys; empty for all of them.
struct HelpCommand {
    std::string topic;
};

struct QuitCommand {};

// howto CHAR...: the words whose characters to say the ways of.
struct HowToCommand {
    std::vector<std::string> words;
};

// keys: every key of the layout loaded.
struct ListKeysCommand {};

// chart FILE: the layout's chart drawn into the file.
struct ChartCommand {
    std::string path;
};

// ---------------------------------------------------------------- checks, anywhere
// The modes an expect line can ask about; expect_lines.h has their words.
enum class ExpectedMode {
    CapsLock,          // as the driver last reported it to "QZU1:"
    AltGrLock,         // the same
    NumericOverlay,    // the same
    KeyStateCapsLock,  // the windowing subsystem's key state: what the characters follow
};

// The two forms of the readable trace an expect trace block holds.
enum class TraceForm { Brief, Full };

// expect typed TEXT: the text typed since the previous expect typed line (or
// the start); expect MODE on|off: a mode; expect trace [full [KIND...]]: the
// trace since the previous expect trace block (or the start), line by line
// against the block's | lines that follow.
struct ExpectCommand {
    enum class What { Typed, Mode, Trace };
    What what = What::Typed;
    std::vector<std::uint32_t> text;  // Typed
    ExpectedMode mode = ExpectedMode::CapsLock;
    bool on = false;  // Mode
    TraceForm form = TraceForm::Brief;
    std::vector<std::string> kinds;  // Trace, full form: the kinds compared; empty for all
};

// | TEXT: one line of the expect trace block above it.
struct TraceLineCommand {
    std::string text;
};

using Command = std::variant<HandheldCommand, HelpCommand, QuitCommand, HowToCommand,
                             ListKeysCommand, ChartCommand, ExpectCommand, TraceLineCommand>;

}  // namespace kbdsim
