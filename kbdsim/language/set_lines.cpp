// Set lines: each is one row of the set table, with its name, its parser,
// its effect on the emulated handheld and its help. The parser makes a
// SetCommand of the words after the name; the effect applies it when the
// simulated handheld runs the line.

#include "kbdsim/language/set_lines.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/handheld.h"
#include "host/host.h"
#include "kbdsim/text/format.h"
#include "platform/platform.h"
#include "platform/qzlib.h"

namespace kbdsim {

namespace {

using SetParser = std::optional<SetCommand> (*)(Arguments& args);

using host::handheld::kDriverKey;
using host::handheld::kLetterSwitchKey;
using host::handheld::kLetterSwitchValue;
using host::handheld::kSharedChordWindow;
using host::handheld::kSharedKeyboardSetting;

// "VALUE" under "KEY"
std::string LetterSwitchHelp()
{
    // Both names come from the constants that ApplyLetterSwitch writes with, so the help follows
    // them when they change.
    return "\"" + std::string(kLetterSwitchValue) + "\" under \"" + kLetterSwitchKey + "\"";
}

// The last step of the parsers here: words left over fail the line even when all before them was
// good, so `set ras 2 3` gives no command. The value stays 0 for settings that carry none.
std::optional<SetCommand> Set(Arguments& args, Setting setting, std::uint32_t value = 0)
{
    args.ExpectEnd();
    if (args.Failed())
        return std::nullopt;
    return SetCommand{setting, value};
}

// Present becomes 1 and absent 0, which the effects read back as value != 0.
std::optional<SetCommand> SetPresence(Arguments& args, Setting setting)
{
    std::optional<std::string> presence = args.Keyword({"present", "absent"});
    if (!presence)
        return std::nullopt;
    return Set(args, setting, *presence == "present" ? 1 : 0);
}

// The fail form is taken first because a number follows it, not a keyword. `set spi fail 3`
// becomes SpiFailNext with 3, and `set spi absent` becomes SpiPresent with 0.
std::optional<SetCommand> SetSpi(Arguments& args)
{
    if (args.NextIs("fail")) {
        args.Skip();
        std::optional<std::uint32_t> count = args.Unsigned("number of transactions");
        if (!count)
            return std::nullopt;
        return Set(args, Setting::SpiFailNext, *count);
    }
    std::optional<std::string> presence = args.Keyword({"present", "absent", "fail"});
    if (!presence)
        return std::nullopt;
    return Set(args, Setting::SpiPresent, *presence == "present" ? 1 : 0);
}

// A failure count goes to the fault settings, presence to the simulated device itself. The else
// branch takes every other setting for presence, so a new SPI setting needs its own branch.
void ApplySpi(const SetCommand& command)
{
    if (command.setting == Setting::SpiFailNext)
        host::SetFault(&host::Faults::spiFailures, command.value);
    else
        host::TheHandheld().spi.SetPresent(command.value != 0);
}

std::optional<SetCommand> SetUtility(Arguments& args)
{
    return SetPresence(args, Setting::UtilityPresent);
}

void ApplyUtility(const SetCommand& command)
{
    host::TheHandheld().utility.SetPresent(command.value != 0);
}

// The first word decides how the next one is read: power takes an unsigned number, fail takes on
// or off, and the two display settings take a signed number.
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
    std::optional<std::int32_t> value = args.Signed("setting value");
    if (!value)
        return std::nullopt;
    // SetCommand holds an unsigned value, so a negative number travels as its bit pattern: -1 is
    // kept as 0xFFFFFFFF, and ApplyDisplay casts it back to -1.
    return Set(args, *what == "setting1" ? Setting::DisplaySetting1 : Setting::DisplaySetting2,
               static_cast<std::uint32_t>(*value));
}

void ApplyDisplay(const SetCommand& command)
{
    switch (command.setting) {
        case Setting::DisplayPower:
            host::TheHandheld().display.SetPowerState(command.value);
            break;
        case Setting::DisplayFail:
            host::SetFault(&host::Faults::displayFails, command.value != 0);
            break;
        // Both display settings land here, and whatever is not DisplaySetting1 goes to number 2. A
        // new display setting therefore needs a case of its own above.
        default:
            host::TheHandheld().display.SetSetting(
                command.setting == Setting::DisplaySetting1 ? 1 : 2,
                static_cast<std::int32_t>(command.value));
            break;
    }
}

std::optional<SetCommand> SetWindow(Arguments& args)
{
    // There is one window to choose, so the word is checked and not kept; the setting passed on
    // below already says which window is meant.
    if (!args.Keyword({"QZUTIL"}, "a window the simulator knows"))
        return std::nullopt;
    return SetPresence(args, Setting::QzutilWindow);
}

void ApplyWindow(const SetCommand& command)
{
    host::TheHandheld().windows.SetQzutilPresent(command.value != 0);
}

// The offset is read and checked before the value because it decides how wide the value may be. A
// wrong offset is thus reported ahead of a bad value.
std::optional<SetCommand> SetShared(Arguments& args)
{
    std::optional<std::uint32_t> offset = args.Unsigned("offset");
    if (!offset)
        return std::nullopt;
    if (*offset != kSharedKeyboardSetting && *offset != kSharedChordWindow) {
        // The message has to be put into args: returning nullopt alone would let ParseLine treat
        // the line as good, with no command in it.
        args.Fail("the shared page has no word at " + Format("0x%X", *offset) +
                  Format(" for set: the offsets are 0x%X (16 bits) and 0x%X (32 bits, a window "
                         "handle)",
                         kSharedKeyboardSetting, kSharedChordWindow));
        return std::nullopt;
    }
    if (*offset == kSharedKeyboardSetting) {
        // The range keeps the cast to 16 bits in ApplyShared from dropping bits: 0xFFFF is
        // accepted, 0x10000 is refused here.
        std::optional<std::uint32_t> value = args.Unsigned(
            "value", 0, 0xFFFF,
            Format("the word at 0x%X has 16 bits (0..0xFFFF)", kSharedKeyboardSetting));
        if (!value)
            return std::nullopt;
        return Set(args, Setting::SharedWord604, *value);
    }
    std::optional<std::uint32_t> value = args.Unsigned("window handle");
    if (!value)
        return std::nullopt;
    return Set(args, Setting::SharedWord1600, *value);
}

// The command does not carry the offset; the setting stands for it. The pairs of setting, offset
// and width must therefore stay the same here as in SetShared: 16 bits for SharedWord604, 32 bits
// for SharedWord1600.
void ApplyShared(const SetCommand& command)
{
    if (command.setting == Setting::SharedWord604)
        host::TheHandheld().sharedPage.Write16(host::handheld::kSharedKeyboardSetting,
                                               static_cast<std::uint16_t>(command.value));
    else
        host::TheHandheld().sharedPage.Write32(host::handheld::kSharedChordWindow, command.value);
}

std::optional<SetCommand> SetRas(Arguments& args)
{
    std::optional<std::uint32_t> count = args.Unsigned("number of connections");
    if (!count)
        return std::nullopt;
    return Set(args, Setting::RasConnections, *count);
}

void ApplyRas(const SetCommand& command)
{
    host::TheHandheld().remoteAccess.SetActiveConnections(command.value);
}

// A registry value: a number, or the word that says there is none.
std::optional<SetCommand> SetRegistryValue(Arguments& args, std::string_view noValue,
                                           Setting setting, Setting noSetting,
                                           std::string_view role)
{
    // The word for "no value" leads to a setting of its own, so that no number has to be set aside
    // to mean absence.
    if (args.NextIs(noValue)) {
        args.Skip();
        return Set(args, noSetting);
    }
    // For the priority line the text becomes "priority (or 'none')", which names both forms that
    // fit here.
    std::optional<std::uint32_t> value =
        args.Unsigned(std::string(role) + " (or '" + std::string(noValue) + "')");
    if (!value)
        return std::nullopt;
    return Set(args, setting, *value);
}

// The value written as a 32-bit number, or, for the setting that says there
// is none, taken away.
void ApplyRegistryValue(const SetCommand& command, Setting noSetting, platform::RegistryRoot root,
                        const char* key, const char* name)
{
    // noSetting must be the one the line's parser gave to SetRegistryValue. If the two differed, a
    // line that asks for no value would write the number 0, which is what Set fills in, instead of
    // deleting the value.
    if (command.setting == noSetting)
        host::TheHandheld().registry.DeleteValue(root, key, name);
    else
        host::TheHandheld().registry.SetDword(root, key, name, command.value);
}

std::optional<SetCommand> SetLetterSwitch(Arguments& args)
{
    return SetRegistryValue(args, "absent", Setting::LetterSwitch, Setting::LetterSwitchAbsent,
                            "letter switch value");
}

void ApplyLetterSwitch(const SetCommand& command)
{
    ApplyRegistryValue(command, Setting::LetterSwitchAbsent, platform::RegistryRoot::CurrentUser,
                       kLetterSwitchKey, kLetterSwitchValue);
}

std::optional<SetCommand> SetPriority(Arguments& args)
{
    return SetRegistryValue(args, "none", Setting::Priority, Setting::PriorityNone, "priority");
}

// Unlike the letter switch, which belongs to the current user, the priority is kept under the
// local machine root, in the driver's key. The parser and this effect share PriorityNone as the
// mark for deletion.
void ApplyPriority(const SetCommand& command)
{
    ApplyRegistryValue(command, Setting::PriorityNone, platform::RegistryRoot::LocalMachine,
                       kDriverKey, qzlib::kPriorityValueName);
}

// Of the four faults only map carries a number. The other three are plain switches that ApplyFail
// turns on, and no form of this line turns them off again.
std::optional<SetCommand> SetFail(Arguments& args)
{
    std::optional<std::string> what =
        args.Keyword({"map", "event", "thread", "priority"}, "a start-up fault");
    if (!what)
        return std::nullopt;
    if (*what == "map") {
        // The count starts at 1 and goes unchanged into mappingsUntilFailure, so `set fail map 2`
        // picks the second mapping, the shared page.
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
    return Set(args, Setting::FailPriority);
}

void ApplyFail(const SetCommand& command)
{
    switch (command.setting) {
        case Setting::FailMapping:
            host::SetFault(&host::Faults::mappingsUntilFailure, command.value);
            break;
        case Setting::FailEvent:
            host::SetFault(&host::Faults::namedEventCreationFails, true);
            break;
        case Setting::FailThread:
            host::SetFault(&host::Faults::threadCreationFails, true);
            break;
        // FailPriority is what arrives here, being the one setting SetFail gives that has no case
        // above.
        default:
            host::SetFault(&host::Faults::threadPriorityFails, true);
            break;
    }
}

// Two keywords that say whether a fault is on.
std::optional<SetCommand> SetOnOff(Arguments& args, Setting setting, std::string_view on,
                                   std::string_view off)
{
    // The first keyword gives 1 and the second 0, so the order of the arguments matters. The value
    // tells whether the fault is on, not the line: the clock passes "off" first, so `set
    // controller clock off` gives 1 and sets clockStopped.
    std::optional<std::string> state = args.Keyword({on, off});
    if (!state)
        return std::nullopt;
    return Set(args, setting, *state == on ? 1 : 0);
}

// A number follows "after", so that form is taken before the two keywords. `set controller busy
// after 4` gives ControllerBusyStuckAfter with 4, while `set controller busy stuck` gives
// ControllerBusyStuck with 1.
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

// 0 is a count like any other up to 255, so "held" cannot be written as 0. It gets its own
// setting, which ApplyController turns into -1.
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

std::optional<SetCommand> SetControllerClock(Arguments& args)
{
    if (args.NextIs("lose")) {
        args.Skip();
        // Counting starts with the next byte as 1, so 0 would name no byte and is refused. The
        // upper bound is the largest 32-bit number and so excludes nothing more.
        std::optional<std::uint32_t> n =
            args.Unsigned("byte", 1, 0xFFFFFFFFu, "1 is the next byte");
        if (!n)
            return std::nullopt;
        return Set(args, Setting::ControllerLoseByte, *n);
    }
    return SetOnOff(args, Setting::ControllerClockStopped, "off", "on");
}

// The stale form takes up to 255 bytes a line; 0 is accepted and hands over an empty list. The
// other form is a switch, where noise gives 1 and normal 0.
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

// A second choice within the set line: the item picks a parser, and each of these ends in Set,
// which checks for words left over. The transmit side is a single switch and needs no parser of
// its own.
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
    // The keyword list leaves only "rx" for this point, so a new item needs its own branch above.
    return SetControllerReceive(args);
}

// What stale bytes in the receive FIFO hold: the driver must take none of
// them for an answer.
inline constexpr std::uint8_t kStaleByte = 0x3C;

void ApplyController(const SetCommand& command)
{
    // This is meant for the switches only. The cases that carry a count use command.value
    // directly, since there 0 can be a real count and not "off".
    bool on = command.value != 0;
    switch (command.setting) {
        case Setting::ControllerBusyStuck:
            host::SetFault(&host::Faults::busyStuck, on);
            // `set controller busy normal` ends both forms of the busy fault, so the byte count is
            // cleared as well. The value -1 lies outside the 0..255 a line can set and so cannot
            // be mistaken for a count. Turning the fault on leaves an earlier count as it was.
            if (!on)
                host::SetFault(&host::Faults::busyStuckAfterBytes, -1);
            break;
        case Setting::ControllerBusyStuckAfter:
            host::SetFault(&host::Faults::busyStuckAfterBytes, static_cast<int>(command.value));
            break;
        case Setting::ControllerAnnounce:
            host::SetFault(&host::Faults::announcedCount, static_cast<int>(command.value));
            break;
        case Setting::ControllerAnnounceHeld:
            // -1 takes back a count set before; a line can give only 0..255, so the two do not
            // collide.
            host::SetFault(&host::Faults::announcedCount, -1);
            break;
        case Setting::ControllerClockStopped:
            host::SetFault(&host::Faults::clockStopped, on);
            break;
        case Setting::ControllerLoseByte:
            host::SetFault(&host::Faults::bytesUntilLost, command.value);
            break;
        case Setting::ControllerTransmitFull:
            host::SetFault(&host::Faults::transmitFull, on);
            break;
        case Setting::ControllerReceiveNoise:
            host::SetFault(&host::Faults::receiveNoise, on);
            break;
        default:
            // ControllerStale arrives here: `set controller rx stale 3` leaves 0x3C three times.
            // The parentheses matter, as they make the two arguments a length and a fill value; in
            // braces they would be read as elements.
            host::TheHandheld().controller.LeaveInReceiveFifo(
                std::vector<std::uint8_t>(command.value, kStaleByte));
            break;
    }
}

// One row ties together what a set line needs. Its apply function must know every setting its
// parse function can give, because several of them end in an else or default branch that would
// take a new setting for another one. Lines run in two steps: parse is called when the line is
// read, apply when the handheld runs it.
struct SetEntry {
    // What follows "set" in the line. The order of the rows is also the order of SetNames and of
    // the help.
    std::string_view name;
    SetParser parse;
    // Copied into the command by ParseSet and not called in this file.
    SettingEffect apply;
    std::vector<CommandHelp> help;  // a line for each form, as `kbdsim --help` lists them
};

// clang-format off
const SetEntry kSetTable[] = {
    {"spi",          SetSpi,          ApplySpi,          {{"set spi present|absent",           "whether \"SPI1:\" can be opened"},
                                                          {"set spi fail N",                   "the next N SPI transactions fail"}}},
    {"utility",      SetUtility,      ApplyUtility,      {{"set utility present|absent",       "the device \"QZU1:\""}}},
    {"display",      SetDisplay,      ApplyDisplay,      {{"set display power N",              "the power state escape 0x1804 reports (0 on)"},
                                                          {"set display fail on|off",          "display escapes return a negative result"},
                                                          {"set display setting1|setting2 V",  "a display setting (signed, default 0)"}}},
    {"window",       SetWindow,       ApplyWindow,       {{"set window QZUTIL present|absent", "the window \"QZUTIL\""}}},
    {"shared",       SetShared,       ApplyShared,       {{"set shared 0x604|0x1600 VALUE",    "a shared page word (16 or 32 bits)"}}},
    {"ras",          SetRas,          ApplyRas,          {{"set ras N",                        "active remote-access connections"}}},
    {"letterswitch", SetLetterSwitch, ApplyLetterSwitch, {{"set letterswitch N|absent",        LetterSwitchHelp()}}},
    {"priority",     SetPriority,     ApplyPriority,     {{"set priority N|none",              "the interrupt thread's configured priority"}}},
    {"fail",         SetFail,         ApplyFail,         {{"set fail map N",                   "start-up mapping N fails: 1 GPIO, 2 shared page, 3 control"},
                                                          {"set fail event|thread|priority",   "\"DisplayStandbyEvent\", the thread or its priority fails"}}},
    {"controller",   SetController,   ApplyController,   {{"set controller busy stuck|normal",     "the controller's busy line stays high, or behaves"},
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

// The row is found by name, its parser reads the remaining words, and the row's effect is attached
// to the result. An error found on the way stays in args, where ParseLine looks for it.
std::optional<Command> ParseSet(Arguments& args)
{
    std::optional<std::string> what = args.Keyword(SetNames(), "what to set");
    if (!what)
        return std::nullopt;
    for (const SetEntry& entry : kSetTable) {
        if (entry.name != *what)
            continue;
        std::optional<SetCommand> command = entry.parse(args);
        if (!command)
            return std::nullopt;
        // The parsers fill in only the setting and the value; without this assignment the command
        // would reach the handheld with no effect from its row.
        command->apply = entry.apply;
        return HandheldCommand{*command};
    }
    // The keyword was chosen from the names of this same table, so the loop is expected to have
    // found its row before this point.
    return std::nullopt;
}

// The views point at the names in the static table, which are string literals, so they stay valid
// after the vector is gone. A new row is accepted by ParseSet through this list without further
// changes.
std::vector<std::string_view> SetNames()
{
    std::vector<std::string_view> names;
    for (const SetEntry& entry : kSetTable)
        names.push_back(entry.name);
    return names;
}

const std::vector<CommandHelp>& SetHelp()
{
    // The list is built on the first call and kept, so the reference returned stays valid for
    // later callers. Rows add as many lines as they have forms: spi gives two, utility one.
    static const std::vector<CommandHelp> help = [] {
        std::vector<CommandHelp> lines;
        for (const SetEntry& entry : kSetTable)
            lines.insert(lines.end(), entry.help.begin(), entry.help.end());
        return lines;
    }();
    return help;
}

}  // namespace kbdsim
