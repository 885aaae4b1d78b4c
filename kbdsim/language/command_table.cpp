// The command table: each command's name, the syntax of its arguments, its
// parser, its effect and its help, one row each. Every rejection a parser
// makes says what is wrong and what would be right, because the person
// reading it is usually in the middle of writing a scenario.

#include "kbdsim/language/command_table.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kbdsim/language/expect_lines.h"
#include "kbdsim/language/help_text.h"
#include "kbdsim/language/key_names.h"
#include "kbdsim/language/set_lines.h"
#include "kbdsim/text/escapes.h"
#include "kbdsim/text/numbers.h"
#include "kbdsim/text/utf8.h"
#include "kbdsim/text/visible.h"
#include "kbdsim/text/words.h"

namespace kbdsim {

namespace {

// ---------------------------------------------------------------- the handheld's commands
std::optional<Command> ParseStart(Arguments& args)
{
    // A leftover word is recorded in `args` only and the command is returned all the same, so a
    // result here does not prove the line was good; Failed() does. ParseInterrupt works the same
    // way.
    args.ExpectEnd();
    return HandheldCommand{StartCommand{}};
}

// The action is a template argument, so each of press, release and tap gets a function with the
// same signature as the other parsers, fit for the table's parser column. No ExpectEnd is needed:
// Keys() either takes every word or fails.
template <KeysCommand::Action action>
std::optional<Command> ParseKeys(Arguments& args)
{
    std::optional<std::vector<std::uint8_t>> keys = args.Keys();
    if (!keys)
        return std::nullopt;
    return HandheldCommand{KeysCommand{action, *keys}};
}

// `codes` uses the instance with true and `queue` the one with false; the bytes are read alike,
// and only the flag in the command differs.
template <bool raiseInterrupt>
std::optional<Command> ParseCodes(Arguments& args)
{
    std::optional<std::vector<std::uint8_t>> codes = args.CodeBytes();
    if (!codes)
        return std::nullopt;
    return HandheldCommand{CodesCommand{raiseInterrupt, *codes}};
}

std::optional<Command> ParseInterrupt(Arguments& args)
{
    args.ExpectEnd();
    return HandheldCommand{InterruptCommand{}};
}

// An empty `ms` always comes with a failure recorded in `args`, so the Failed() test is what makes
// the dereference below valid. 0 is accepted, and so is anything up to 4294967295.
std::optional<Command> ParseWait(Arguments& args)
{
    std::optional<std::uint32_t> ms = args.Unsigned("number of milliseconds");
    args.ExpectEnd();
    if (args.Failed())
        return std::nullopt;
    return HandheldCommand{WaitCommand{*ms}};
}

// `off` is stored as true and `on` as false. The comparison with "off" works for `OFF` too,
// because Keyword returns the spelling from its list.
std::optional<Command> ParsePower(Arguments& args)
{
    std::optional<std::string> state = args.Keyword({"off", "on"});
    args.ExpectEnd();
    if (args.Failed())
        return std::nullopt;
    return HandheldCommand{PowerCommand{*state == "off"}};
}

// The id comes first and is required: `getinfo null` fails because "null" is read as the id and is
// no number, while `getinfo 2 null` gives id 2 with a null block.
std::optional<Command> ParseGetInfo(Arguments& args)
{
    std::optional<std::int32_t> id = args.Signed("information id");
    bool nullBlock = false;
    if (args.NextIs("null")) {
        nullBlock = true;
        args.Skip();
    }
    args.ExpectEnd();
    if (args.Failed())
        return std::nullopt;
    return HandheldCommand{GetInfoCommand{*id, nullBlock}};
}

std::optional<Command> ParseSetMode(Arguments& args)
{
    // Empty settings stand for the null block, and 1 is the id when the line gives none. So
    // `setmode null 3` has no settings and id 3, and `setmode 500 30` has {500, 30} and id 1.
    SetModeCommand command{std::nullopt, 1};
    if (args.NextIs("null")) {
        args.Skip();
    } else {
        // Both words are read before the one test: if the delay fails, the second read returns
        // empty at once and the first message stands. The test must come before the dereferences
        // below.
        std::optional<std::int32_t> delay = args.Signed("initial delay");
        std::optional<std::int32_t> rate = args.Signed("repeat rate");
        if (args.Failed())
            return std::nullopt;
        command.settings = std::array<std::int32_t, 2>{*delay, *rate};
    }
    if (!args.AtEnd()) {
        // The id is optional, but a word that is there must be a number. A bad one leaves the
        // default in the command and is caught by the Failed() test at the end.
        std::optional<std::int32_t> id = args.Signed("mode id");
        if (id)
            command.id = *id;
    }
    args.ExpectEnd();
    if (args.Failed())
        return std::nullopt;
    return HandheldCommand{command};
}

std::optional<Command> ParseInitStates(Arguments& args)
{
    bool nullInfo = false;
    if (!args.AtEnd()) {
        // Any word but "null" fails here and is not taken; ExpectEnd then stays silent because the
        // failure is already recorded.
        nullInfo = args.Keyword({"null"}).has_value();
    }
    args.ExpectEnd();
    if (args.Failed())
        return std::nullopt;
    return HandheldCommand{InitStatesCommand{nullInfo}};
}

std::optional<Command> ParseToUnicode(Arguments& args)
{
    // Options the line leaves out keep the defaults of CharacterRequest; the parser only
    // overwrites the fields that are named.
    host::CharacterRequest request;
    std::optional<std::uint32_t> vk = args.Unsigned("virtual-key word");
    std::optional<std::uint32_t> flags = args.Unsigned("key-state flags word");
    if (args.Failed())
        return std::nullopt;
    request.vk = *vk;
    request.event = *flags;
    // Options may come in any order and may be repeated, the last size winning. `tounicode 0x41 0
    // size 4 nostate` gives vk 65, event 0, bufferSize 4 and noState set. The Failed() test ends
    // the loop after a bad size.
    while (!args.AtEnd() && !args.Failed()) {
        std::optional<std::string> option = args.Keyword(
            {"size", "nostate", "noinfo", "nocount", "noshifts", "nochars"}, "a tounicode option");
        if (!option)
            break;
        if (*option == "size") {
            std::optional<std::uint32_t> size = args.Unsigned("buffer size");
            if (size)
                request.bufferSize = *size;
        } else if (*option == "nostate") {
            request.noState = true;
        } else if (*option == "noinfo") {
            request.noInfo = true;
        } else if (*option == "nocount") {
            request.noCount = true;
        } else if (*option == "noshifts") {
            request.noShifts = true;
        } else {
            // Only "nochars" is left here, as Keyword returns nothing outside its list. An option
            // added to that list needs its own branch above, or it would set noChars.
            request.noChars = true;
        }
    }
    if (args.Failed())
        return std::nullopt;
    return HandheldCommand{ToUnicodeCommand{request}};
}

// ---------------------------------------------------------------- type
std::optional<Command> ParseType(Arguments& args)
{
    // Reads args.Text(), so the row must have Syntax::Text and `args` must be made with
    // Arguments::Text; with a word list the text would be empty and the line refused. The false
    // refuses `type ""` as well.
    std::optional<std::vector<std::uint32_t>> text = TextArgument(args, args.Text(), "type", false);
    if (!text)
        return std::nullopt;
    return HandheldCommand{TypeCommand{*text, {}}};
}

// ---------------------------------------------------------------- the live session's own
// help [TOPIC]: words after the topic are let be.
std::optional<Command> ParseHelp(Arguments& args)
{
    // Peek() is empty at the end of the line, so a plain `help` carries an empty topic, which
    // LiveHelp answers with every command.
    std::string topic(args.Peek());
    args.SkipRest();
    return HelpCommand{topic};
}

// quit: whatever follows, the session ends.
std::optional<Command> ParseQuit(Arguments& args)
{
    // Taking the words without looking at them keeps `quit now` from leaving words over.
    args.SkipRest();
    return QuitCommand{};
}

// howto CHAR...: the characters of the words; the blanks between them
// only part them.
std::optional<Command> ParseHowTo(Arguments& args)
{
    if (args.AtEnd()) {
        args.FailUsage("no characters given");
        return std::nullopt;
    }
    HowToCommand command;
    // Each word is taken as it stands, with no lookup on a layout, so a character the layout lacks
    // is not refused here.
    for (; !args.AtEnd(); args.Skip())
        command.words.emplace_back(args.Peek());
    return command;
}

std::optional<Command> ParseListKeys(Arguments& args)
{
    args.ExpectEnd();
    if (args.Failed())
        return std::nullopt;
    return ListKeysCommand{};
}

std::optional<Command> ParseChart(Arguments& args)
{
    if (args.AtEnd()) {
        args.FailUsage("no file given for the chart");
        return std::nullopt;
    }
    // The file's name may hold blanks: it is the rest of the line.
    std::string path(args.RestOfWords());
    // RestOfWords() does not move the cursor, so the words have to be taken separately. For `chart
    // my  keys.svg` the path keeps both blanks.
    args.SkipRest();
    return ChartCommand{path};
}

// ---------------------------------------------------------------- effects
void OnHandheld(Session& session, const Command& command)
{
    // std::get throws std::bad_variant_access when the command holds another alternative. Each row
    // must therefore pair its parser with an effect that unpacks the type that parser returns;
    // this one fits the parsers that return a HandheldCommand.
    session.RunOnHandheld(std::get<HandheldCommand>(command));
}

void ShowHelp(Session& session, const Command& command)
{
    session.Say(LiveHelp(std::get<HelpCommand>(command).topic));
}

// The command carries nothing to use, but the parameter stays so that the function has the same
// signature as the other effects.
void EndSession(Session& session, const Command&)
{
    session.End();
}

void AnswerHowTo(Session& session, const Command& command)
{
    session.HowToType(std::get<HowToCommand>(command).words);
}

void ListKeys(Session& session, const Command&)
{
    session.ListKeys();
}

void DrawChart(Session& session, const Command& command)
{
    session.DrawChart(std::get<ChartCommand>(command).path);
}

void CheckExpectation(Session& session, const Command& command)
{
    session.Expect(std::get<ExpectCommand>(command));
}

void AddToTraceBlock(Session& session, const Command& command)
{
    session.TraceBlockLine(std::get<TraceLineCommand>(command).text);
}

// ---------------------------------------------------------------- completion
std::vector<std::string> KeyNameWords(const std::vector<std::string_view>&)
{
    // The words already on the line are ignored, since press, release and tap take any number of
    // keys and a name can follow at each position.
    std::vector<std::string> words;
    for (const KeyName& entry : KeyNames())
        words.emplace_back(entry.name);
    return words;
}

// `before` holds the argument words already written. The command takes a single state, so nothing
// is offered once one is there.
std::vector<std::string> PowerStates(const std::vector<std::string_view>& before)
{
    if (!before.empty())
        return {};
    return {"on", "off"};
}

std::vector<std::string> SetWords(const std::vector<std::string_view>& before)
{
    if (!before.empty())
        return {};
    std::vector<std::string_view> names = SetNames();
    // Builds an owned string from each view, as the completion functions return strings.
    return {names.begin(), names.end()};
}

std::vector<std::string> HelpTopicWords(const std::vector<std::string_view>& before)
{
    if (!before.empty())
        return {};
    std::vector<std::string> topics = HelpTopics();
    topics.emplace_back("set");
    return topics;
}

// The help of expect, with the modes of its table.
std::vector<CommandHelp> ExpectHelp()
{
    return {
        {"expect typed TEXT", "the text typed since the last expect typed (or the start)"},
        {"expect MODE on|off", "MODE: " + ExpectModeWords() + ";"},
        {"", "a mode as the driver last reported it; keystate capslock as"},
        {"", "the characters follow it"},
        {"expect trace [full [KIND...]]", "the trace since the last expect trace (or the start),"},
        {"", "brief or in full (lines of the KINDs given), against the | lines"},
        {"", "right after it; check --update writes them"},
        {"", "A failed expect is told with its line, the run goes on, exit 1."},
    };
}

// These three are template arguments of ParseKeys in the table below, so they must be compile-time
// constants.
constexpr auto kPress = KeysCommand::Action::Press;
constexpr auto kRelease = KeysCommand::Action::Release;
constexpr auto kTap = KeysCommand::Action::Tap;
constexpr Syntax kWords = Syntax::Words;
constexpr Syntax kText = Syntax::Text;
constexpr Scope kScenario = Scope::Scenario;
constexpr Scope kLive = Scope::LiveSession;

}  // namespace

// Built once, on the first call, and the same object is returned from then on, so references and
// views into it stay valid until the program's static objects are destroyed. ExpectHelp() and
// EscapeList() run during that first call; nothing they reach may call CommandTable(), because
// entering a static's initialization again from within it is undefined. A row's syntax must match
// how its parser reads: Words for the cursor, Text for args.Text().
const std::vector<CommandRow>& CommandTable()
{
    // clang-format off
    static const std::vector<CommandRow> table = {
        // name        alias   syntax  scope      parser               effect       Tab offers
        {"start",      "",     kWords, kScenario, ParseStart,          OnHandheld,  nullptr,
         {{"start",                          "call KeybdDriverInitializeEx with the simulator's callback"}}},
        {"press",      "",     kWords, kScenario, ParseKeys<kPress>,   OnHandheld,  KeyNameWords,
         {{"press K...",                     "the keys' press codes as one batch, then the interrupt"}}},
        {"release",    "",     kWords, kScenario, ParseKeys<kRelease>, OnHandheld,  KeyNameWords,
         {{"release K...",                   "the same with the release codes (K + 0x80)"}}},
        {"tap",        "",     kWords, kScenario, ParseKeys<kTap>,     OnHandheld,  KeyNameWords,
         {{"tap K...",                       "for each key in turn, a press batch, then a release batch"}}},
        {"codes",      "",     kWords, kScenario, ParseCodes<true>,    OnHandheld,  nullptr,
         {{"codes B...",                     "these raw codes as one batch"}}},
        {"queue",      "",     kWords, kScenario, ParseCodes<false>,   OnHandheld,  nullptr,
         {{"queue B...",                     "put raw codes in the controller without the interrupt"}}},
        {"interrupt",  "",     kWords, kScenario, ParseInterrupt,      OnHandheld,  nullptr,
         {{"interrupt",                      "raise the keyboard interrupt"}}},
        {"wait",       "",     kWords, kScenario, ParseWait,           OnHandheld,  nullptr,
         {{"wait MS",                        "MS milliseconds pass; time-outs fire at their instants"}}},
        {"power",      "",     kWords, kScenario, ParsePower,          OnHandheld,  PowerStates,
         {{"power off|on",                   "KeybdDriverPowerHandler with 1 or 0"}}},
        {"getinfo",    "",     kWords, kScenario, ParseGetInfo,        OnHandheld,  nullptr,
         {{"getinfo ID [null]",              "KeybdDriverGetInfo with a four-word block, or null"}}},
        {"setmode",    "",     kWords, kScenario, ParseSetMode,        OnHandheld,  nullptr,
         {{"setmode DELAY RATE [ID]",        "KeybdDriverSetMode with the two words (ID default 1)"},
          {"setmode null [ID]",              "KeybdDriverSetMode with a null block"}}},
        {"initstates", "",     kWords, kScenario, ParseInitStates,     OnHandheld,  nullptr,
         {{"initstates [null]",              "KeybdDriverInitStates, or with a null info block"}}},
        {"tounicode",  "",     kWords, kScenario, ParseToUnicode,      OnHandheld,  nullptr,
         {{"tounicode VK FLAGS [OPTION...]", "KeybdDriverVKeyToUnicode as the windowing model calls it;"},
          {"",                               "options: size N, nostate, noinfo, nocount, noshifts, nochars"}}},
        {"expect",     "",     kText,  kScenario, ParseExpect,         CheckExpectation, ExpectCompletion,
         ExpectHelp()},
        {"|",          "",     kText,  kScenario, ParseTraceLine,      AddToTraceBlock, nullptr,
         {{"| TRACE LINE",                   "one line of the expect trace block it follows"}}},
        {"set",        "",     kWords, kScenario, ParseSet,            OnHandheld,  SetWords,
         {{"set WHAT ...",                   "change the simulated handheld (below)"}}},
        {"type",       "",     kText,  kScenario, ParseType,           OnHandheld,  nullptr,
         {{"type TEXT",                      "type the text on the layout as a person would: Shift,"},
          {"",                               "Ctrl+Alt, the AltGr lock, Ctrl, dead keys, else Alt+number"},
          {"type \"TEXT\"",                 "keeps blanks and #; the escapes:"},
          {"",                               EscapeList()}}},
        {"howto",      "",     kWords, kLive,     ParseHowTo,          AnswerHowTo, nullptr,
         {{"howto CHAR...",                  "every way to type each character on the layout loaded"}}},
        {"keys",       "",     kWords, kLive,     ParseListKeys,       ListKeys,    nullptr,
         {{"keys",                           "every key of the layout loaded: number, label, name, layers"}}},
        {"chart",      "",     kWords, kLive,     ParseChart,          DrawChart,   nullptr,
         {{"chart FILE",                     "draw the layout's keyboard as an SVG picture into FILE"}}},
        {"help",       "?",    kWords, kLive,     ParseHelp,           ShowHelp,    HelpTopicWords,
         {{"help [COMMAND | set | keys]",    "the commands, one of them, the set lines or the key names"}}},
        {"quit",       "exit", kWords, kLive,     ParseQuit,           EndSession,  nullptr,
         {{"quit",                           "end the session and show what was typed (or exit, or Ctrl-D)"}}},
    };
    // clang-format on
    return table;
}

// Scenario rows belong to both dialects, live-session rows to the live session only. So `tap` is
// in either one, while `howto` is in a live session and not in a scenario.
bool InDialect(const CommandRow& row, const Dialect& dialect)
{
    return row.scope == Scope::Scenario || dialect.scope == Scope::LiveSession;
}

// Tells commands named by a word from those named by a sign, such as `|`. The cast is needed
// because std::isalpha is undefined for negative values, which a plain char can hold for bytes
// from 0x80 up.
bool IsWordName(std::string_view name)
{
    return !name.empty() && std::isalpha(static_cast<unsigned char>(name.front()));
}

// Lists the names in table order. Aliases are not included, so `quit` appears in a live session
// but `exit` and `?` do not, and `|` is left out in both dialects. The views point into the static
// table, so the caller may keep them.
std::vector<std::string_view> CommandNames(const Dialect& dialect)
{
    std::vector<std::string_view> names;
    for (const CommandRow& row : CommandTable())
        if (InDialect(row, dialect) && IsWordName(row.name))
            names.push_back(row.name);
    return names;
}

}  // namespace kbdsim
