// Set lines: each is one row of the set table, with its name, its parser
// and its help. The parser makes a SetCommand of the words after the name;
// the simulated handheld applies it when it runs the line
// (kbdsim/handheld/settings.h).

#include "kbdsim/language/set_lines.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/handheld.h"
#include "kbdsim/text/format.h"

namespace kbdsim {

namespace {

using SetParser = std::optional<SetCommand> (*)(Arguments& args);

using host::handheld::kLetterSwitchKey;
using host::handheld::kLetterSwitchValue;
using host::handheld::kSharedChordWindow;
using host::handheld::kSharedKeyboardSetting;

// "VALUE" under "KEY"
std::string LetterSwitchHelp()
{
    // Built from the handheld's own constants, so the help line follows when the value name or the
    // registry key changes.
    return "\"" + std::string(kLetterSwitchValue) + "\" under \"" + kLetterSwitchKey + "\"";
}

// The last step of each form: it refuses leftover words, so `set ras 2 3` is an error, not a
// silent 2. Value stays 0 for settings whose name says it all, such as FailEvent. Callers return
// early when their own argument was bad, so a command is made only from a fully read line.
std::optional<SetCommand> Set(Arguments& args, Setting setting, std::uint32_t value = 0)
{
    args.ExpectEnd();
    if (args.Failed())
        return std::nullopt;
    return SetCommand{setting, value};
}

// Reads the last word of a form, as 1 for `present` and 0 for `absent`; the caller must already
// have taken the words before it.
std::optional<SetCommand> SetPresence(Arguments& args, Setting setting)
{
    std::optional<std::string> presence = args.Keyword({"present", "absent"});
    if (!presence)
        return std::nullopt;
    return Set(args, setting, *presence == "present" ? 1 : 0);
}

// Two settings share the name `spi`: whether the device is there, and how many coming transactions
// fail. `set spi fail 3` gives SpiFailNext with 3, and `set spi absent` gives SpiPresent with 0.
std::optional<SetCommand> SetSpi(Arguments& args)
{
    // NextIs only looks at the word; Skip takes it, so that the number is next. Without the Skip,
    // `fail` itself would be read as the count.
    if (args.NextIs("fail")) {
        args.Skip();
        std::optional<std::uint32_t> count = args.Unsigned("number of transactions");
        if (!count)
            return std::nullopt;
        return Set(args, Setting::SpiFailNext, *count);
    }
    // `fail` is listed so that Keyword is given all the words this item takes, though the branch
    // above is what handles it.
    std::optional<std::string> presence = args.Keyword({"present", "absent", "fail"});
    if (!presence)
        return std::nullopt;
    return Set(args, Setting::SpiPresent, *presence == "present" ? 1 : 0);
}

std::optional<SetCommand> SetUtility(Arguments& args)
{
    return SetPresence(args, Setting::UtilityPresent);
}

// The second word picks both the setting and the kind of argument after it: an unsigned state for
// `power`, `on` or `off` for `fail`, and a signed number for the two display settings.
std::optional<SetCommand> SetDisplay(Arguments& args)
{
    std::optional<std::string> what =
        args.Keyword({"power", "fail", "setting1", "setting2"}, "a display item");
    if (!what)
        return std::nullopt;
    if (*what == "power") {
        std::optional<std::uint32_t> state = args.Unsigned("power state");
        if (!state)
            return std::nullopt;
        return Set(args, Setting::DisplayPower, *state);
    }
    if (*what == "fail") {
        std::optional<std::string> onOff = args.Keyword({"on", "off"});
        if (!onOff)
            return std::nullopt;
        return Set(args, Setting::DisplayFail, *onOff == "on" ? 1 : 0);
    }
    // Only `setting1` and `setting2` get this far, as the other two words have returned above.
    std::optional<std::int32_t> value = args.Signed("setting value");
    if (!value)
        return std::nullopt;
    // SetCommand carries an unsigned value, so a negative number travels as its two's complement:
    // -5 becomes 0xFFFFFFFB. Whatever applies the setting must turn it back into a signed number.
    return Set(args, *what == "setting1" ? Setting::DisplaySetting1 : Setting::DisplaySetting2,
               static_cast<std::uint32_t>(*value));
}

// The window's name is checked and then dropped, since there is one window and its setting already
// says which. A second window would need its own Setting and a choice made on the keyword.
std::optional<SetCommand> SetWindow(Arguments& args)
{
    if (!args.Keyword({"QZUTIL"}, "a window the simulator knows"))
        return std::nullopt;
    return SetPresence(args, Setting::QzutilWindow);
}

// The offset is read first because it decides how wide the value may be. The command does not
// carry the offset; the Setting chosen stands for it.
std::optional<SetCommand> SetShared(Arguments& args)
{
    std::optional<std::uint32_t> offset = args.Unsigned("offset");
    if (!offset)
        return std::nullopt;
    // Refused before the value is read, so a wrong offset is what gets reported even when the
    // value is bad or absent. Fail records the message in args, which is how ParseLine learns of
    // it.
    if (*offset != kSharedKeyboardSetting && *offset != kSharedChordWindow) {
        args.Fail("the shared page has no word at " + Format("0x%X", *offset) +
                  Format(" for set: the offsets are 0x%X (16 bits) and 0x%X (32 bits, a window "
                         "handle)",
                         kSharedKeyboardSetting, kSharedChordWindow));
        return std::nullopt;
    }
    // The 16-bit word takes up to 0xFFFF, so 0x10000 is an error and is not cut down to 0.
    if (*offset == kSharedKeyboardSetting) {
        std::optional<std::uint32_t> value = args.Unsigned(
            "value", 0, 0xFFFF,
            Format("the word at 0x%X has 16 bits (0..0xFFFF)", kSharedKeyboardSetting));
        if (!value)
            return std::nullopt;
        return Set(args, Setting::SharedWord604, *value);
    }
    // The other offset holds a 32-bit handle, so no narrower range is given here.
    std::optional<std::uint32_t> value = args.Unsigned("window handle");
    if (!value)
        return std::nullopt;
    return Set(args, Setting::SharedWord1600, *value);
}

std::optional<SetCommand> SetRas(Arguments& args)
{
    std::optional<std::uint32_t> count = args.Unsigned("number of connections");
    if (!count)
        return std::nullopt;
    return Set(args, Setting::RasConnections, *count);
}

// A registry value: a number, or the word that says there is none.
std::optional<SetCommand> SetRegistryValue(Arguments& args, std::string_view noValue,
                                           Setting setting, Setting noSetting,
                                           std::string_view role)
{
    // The word is tried before the number, because it would fail as one. It has a setting of its
    // own instead of a reserved number, so that 0 and "no value" stay apart: `set priority 0`
    // gives Priority with 0, `set priority none` gives PriorityNone.
    if (args.NextIs(noValue)) {
        args.Skip();
        return Set(args, noSetting);
    }
    std::optional<std::uint32_t> value =
        args.Unsigned(std::string(role) + " (or '" + std::string(noValue) + "')");
    if (!value)
        return std::nullopt;
    return Set(args, setting, *value);
}

std::optional<SetCommand> SetLetterSwitch(Arguments& args)
{
    return SetRegistryValue(args, "absent", Setting::LetterSwitch, Setting::LetterSwitchAbsent,
                            "letter switch value");
}

std::optional<SetCommand> SetPriority(Arguments& args)
{
    return SetRegistryValue(args, "none", Setting::Priority, Setting::PriorityNone, "priority");
}

// Only `map` takes a number, the mapping that fails, from 1 to 3; the other faults are complete
// with their keyword, and a further word after them is an error from Set.
std::optional<SetCommand> SetFail(Arguments& args)
{
    std::optional<std::string> what =
        args.Keyword({"map", "event", "thread", "priority"}, "a start-up fault");
    if (!what)
        return std::nullopt;
    if (*what == "map") {
        std::optional<std::uint32_t> n =
            args.Unsigned("mapping", 1, 3, "1 GPIO, 2 shared page or 3 control window");
        if (!n)
            return std::nullopt;
        return Set(args, Setting::FailMapping, *n);
    }
    if (*what == "event")
        return Set(args, Setting::FailEvent);
    if (*what == "thread")
        return Set(args, Setting::FailThread);
    // What remains is `priority`, the last of the four keywords. A keyword added to the list needs
    // its own branch above, or it would end up here.
    return Set(args, Setting::FailPriority);
}

// Two keywords that say whether a fault is on.
std::optional<SetCommand> SetOnOff(Arguments& args, Setting setting, std::string_view on,
                                   std::string_view off)
{
    // The first word given is the one that turns the fault on, whatever it says.
    // SetControllerClock passes "off" first, so `set controller clock off` gives
    // ControllerClockStopped with 1, and `clock on` gives 0.
    std::optional<std::string> state = args.Keyword({on, off});
    if (!state)
        return std::nullopt;
    return Set(args, setting, *state == on ? 1 : 0);
}

// `after N` and `stuck` are separate settings: N counts the bytes of a frame that go out before
// the line sticks. The keyword has to be taken here, as SetOnOff knows only `stuck` and `normal`.
std::optional<SetCommand> SetControllerBusy(Arguments& args)
{
    if (args.NextIs("after")) {
        args.Skip();
        std::optional<std::uint32_t> bytes =
            args.Unsigned("bytes of a frame", 0, 255, "a frame's bytes (0..255)");
        if (!bytes)
            return std::nullopt;
        return Set(args, Setting::ControllerBusyStuckAfter, *bytes);
    }
    return SetOnOff(args, Setting::ControllerBusyStuck, "stuck", "normal");
}

// `held` goes back to the default, the count of held codes, and has its own setting because each
// number from 0 to 255 is a count that can be asked for. `announce 0` therefore differs from
// `announce held`.
std::optional<SetCommand> SetControllerAnnounce(Arguments& args)
{
    if (args.NextIs("held")) {
        args.Skip();
        return Set(args, Setting::ControllerAnnounceHeld);
    }
    std::optional<std::uint32_t> count =
        args.Unsigned("count (or 'held')", 0, 255, "the count is a byte (0..255)");
    if (!count)
        return std::nullopt;
    return Set(args, Setting::ControllerAnnounce, *count);
}

// The byte to lose is counted from 1, the next one written, so 0 is refused. The upper bound is
// the largest 32-bit number and leaves the rest of the range open.
std::optional<SetCommand> SetControllerClock(Arguments& args)
{
    if (args.NextIs("lose")) {
        args.Skip();
        std::optional<std::uint32_t> n =
            args.Unsigned("byte", 1, 0xFFFFFFFFu, "1 is the next byte");
        if (!n)
            return std::nullopt;
        return Set(args, Setting::ControllerLoseByte, *n);
    }
    return SetOnOff(args, Setting::ControllerClockStopped, "off", "on");
}

// `stale N` puts up to 255 old bytes in the receive FIFO, while `noise` and `normal` switch a
// separate fault on and off.
std::optional<SetCommand> SetControllerReceive(Arguments& args)
{
    if (args.NextIs("stale")) {
        args.Skip();
        std::optional<std::uint32_t> n =
            args.Unsigned("number of bytes", 0, 255, "at most 255 bytes");
        if (!n)
            return std::nullopt;
        return Set(args, Setting::ControllerStale, *n);
    }
    return SetOnOff(args, Setting::ControllerReceiveNoise, "noise", "normal");
}

// A second level of choice below the set table: this takes the link item and leaves the words
// after it to the item's parser. `tx` has a single pair of words and needs no parser of its own;
// `rx` is what is left at the end.
std::optional<SetCommand> SetController(Arguments& args)
{
    std::optional<std::string> what =
        args.Keyword({"busy", "announce", "clock", "tx", "rx"}, "a controller link item");
    if (!what)
        return std::nullopt;
    if (*what == "busy")
        return SetControllerBusy(args);
    if (*what == "announce")
        return SetControllerAnnounce(args);
    if (*what == "clock")
        return SetControllerClock(args);
    if (*what == "tx")
        return SetOnOff(args, Setting::ControllerTransmitFull, "full", "normal");
    return SetControllerReceive(args);
}

// One row for each word that can follow `set`. The names offered, the parsing and the help all
// come from these rows, so a new setting needs a row here, a parser and a Setting, with no list
// elsewhere in this code to extend.
struct SetEntry {
    std::string_view name;
    // Called with the row's name already taken from args. It returns nullopt on failure, with the
    // reason recorded in args.
    SetParser parse;
    std::vector<CommandHelp> help;  // a line for each form, as `kbdsim --help` lists them
};

// clang-format off
const SetEntry kSetTable[] = {
    {"spi",          SetSpi,          {{"set spi present|absent",           "whether \"SPI1:\" can be opened"},
                                       {"set spi fail N",                   "the next N SPI transactions fail"}}},
    {"utility",      SetUtility,      {{"set utility present|absent",       "the device \"QZU1:\""}}},
    {"display",      SetDisplay,      {{"set display power N",              "the power state escape 0x1804 reports (0 on)"},
                                       {"set display fail on|off",          "display escapes return a negative result"},
                                       {"set display setting1|setting2 V",  "a display setting (signed, default 0)"}}},
    {"window",       SetWindow,       {{"set window QZUTIL present|absent", "the window \"QZUTIL\""}}},
    {"shared",       SetShared,       {{"set shared 0x604|0x1600 VALUE",    "a shared page word (16 or 32 bits)"}}},
    {"ras",          SetRas,          {{"set ras N",                        "active remote-access connections"}}},
    {"letterswitch", SetLetterSwitch, {{"set letterswitch N|absent",        LetterSwitchHelp()}}},
    {"priority",     SetPriority,     {{"set priority N|none",              "the interrupt thread's configured priority"}}},
    {"fail",         SetFail,         {{"set fail map N",                   "start-up mapping N fails: 1 GPIO, 2 shared page, 3 control"},
                                       {"set fail event|thread|priority",   "\"DisplayStandbyEvent\", the thread or its priority fails"}}},
    {"controller",   SetController,   {{"set controller busy stuck|normal",     "the controller's busy line stays high, or behaves"},
                                       {"set controller busy after N",          "the busy line sticks once N bytes of a frame went"},
                                       {"set controller announce N|held",       "the count a direct read is told (default: held codes)"},
                                       {"set controller clock off|on",          "the SSP clock stopped: no byte goes out or comes back"},
                                       {"set controller clock lose N",          "the N-th byte written from now is lost (1: the next)"},
                                       {"set controller tx full|normal",        "the SSP transmit FIFO stays full, or takes bytes"},
                                       {"set controller rx noise|normal",       "noise keeps the SSP receive FIFO from emptying"},
                                       {"set controller rx stale N",            "N stale bytes wait in the SSP receive FIFO"}}},
};
// clang-format on

}  // namespace

// Takes the item's name, then hands the remaining words to its row. For `set display setting2 -5`,
// Keyword takes `display`, SetDisplay reads the rest, and the result is DisplaySetting2 with
// 0xFFFFFFFB, wrapped as a command for the handheld.
std::optional<Command> ParseSet(Arguments& args)
{
    // The accepted words are taken from the table itself, so a name that passes here has a row in
    // the loop below.
    std::optional<std::string> what = args.Keyword(SetNames(), "what to set");
    if (!what)
        return std::nullopt;
    for (const SetEntry& entry : kSetTable) {
        if (entry.name != *what)
            continue;
        std::optional<SetCommand> command = entry.parse(args);
        if (!command)
            return std::nullopt;
        return HandheldCommand{*command};
    }
    return std::nullopt;
}

// Gives the names in table order, in a new vector on each call; the views point at text that lasts
// as long as the program.
std::vector<std::string_view> SetNames()
{
    std::vector<std::string_view> names;
    for (const SetEntry& entry : kSetTable)
        names.push_back(entry.name);
    return names;
}

// Flattens the rows into one list, a line for each form: the two `spi` lines come first, then the
// one for `utility`. It is built on the first call and kept, so the reference stays good for later
// callers.
const std::vector<CommandHelp>& SetHelp()
{
    static const std::vector<CommandHelp> help = [] {
        std::vector<CommandHelp> lines;
        for (const SetEntry& entry : kSetTable)
            lines.insert(lines.end(), entry.help.begin(), entry.help.end());
        return lines;
    }();
    return help;
}

}  // namespace kbdsim
