// Scenario lines: what each good line means, and what the message says for a
// bad one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kbdsim/handheld/simulator.h"
#include "kbdsim/language/parse_line.h"

namespace kbdsim {
namespace {

// Feeds single scenario lines to ParseLine and compares the command that comes out, or the
// message, with expected values written in the test. Good lines mostly go through Parse, which
// unwraps the result in two steps, first to HandheldCommand and then to the command type asked
// for, and records a failure when either step does not match. Bad lines call ParseLine directly,
// expect no command, and look for pieces of text in the error. Later tests pass a dialect to
// ParseLine to reach the words of a live session, and read CommandTable for what Tab offers. No
// Simulator is made here, so a line is judged by its parsed form alone.
template <typename T>
T Parse(const std::string& line)
{
    ParsedLine parsed = ParseLine(line);
    // These are EXPECT checks because an ASSERT returns without a value, which a function
    // returning T cannot do. The code therefore runs on after a failure and has to cope with a
    // missing command below.
    EXPECT_EQ(parsed.error, "") << line;
    EXPECT_TRUE(parsed.command.has_value()) << line;
    // An empty optional must not be dereferenced, so a failed parse becomes a null pointer here.
    // get_if also gives null for commands that are not HandheldCommand, such as HelpCommand or
    // QuitCommand.
    const auto* handheld =
        parsed.command ? std::get_if<HandheldCommand>(&*parsed.command) : nullptr;
    if (handheld == nullptr || !std::holds_alternative<T>(*handheld)) {
        ADD_FAILURE() << line << ": another command";
        // The default T lets the caller's own expectations run on. They may then fail too, against
        // default values, so the first failure reported is the one to read. T has to be default
        // constructible for this.
        return T{};
    }
    return std::get<T>(*handheld);
}

// The line given must parse to a HandheldCommand, since the result is unwrapped without a check.
// The qualified call inside picks the function declared directly in kbdsim, not this helper of the
// same name.
bool StartsDriverFirst(const std::string& line)
{
    return kbdsim::StartsDriverFirst(std::get<HandheldCommand>(*ParseLine(line).command));
}

TEST(ScriptLine, BlankLinesAndCommentsAreNothing)
{
    // Parsing has three outcomes: a command, an error, or neither, as here. A caller must test for
    // the third before it uses the command. The "#>" line with JSON behind it counts as a comment
    // like the others.
    for (const char* line : {"", "   ", "\t", "# a comment", "   # indented", "#> {\"kind\": 1}"}) {
        ParsedLine parsed = ParseLine(line);
        EXPECT_FALSE(parsed.command.has_value()) << line;
        EXPECT_EQ(parsed.error, "") << line;
    }
}

TEST(ScriptLine, KeysAreDecimalOrHexAndACommentEndsTheLine)
{
    // 0x7F is 127 and 0 is the lowest key, so both ends of the range are covered. The words after
    // # would be bad keys if they were read.
    KeysCommand tap = Parse<KeysCommand>("tap 49 0x7F 0  # the A key, the last, the first");
    EXPECT_EQ(tap.action, KeysCommand::Action::Tap);
    EXPECT_EQ(tap.keys, (std::vector<std::uint8_t>{49, 127, 0}));
    EXPECT_EQ(Parse<KeysCommand>("press 1").action, KeysCommand::Action::Press);
    // The hex prefix may have a capital X: 0X10 is key 16.
    EXPECT_EQ(Parse<KeysCommand>("release 0X10").keys, (std::vector<std::uint8_t>{16}));
}

TEST(ScriptLine, KeysHaveNamesInAnyCaseBesideTheirNumbers)
{
    // Names and numbers mix in one line and keep their order. The number in a name is not the
    // key's number: Chord14 is key 15 and digit0 is key 26, while the bare 12 is key 12 itself.
    EXPECT_EQ(Parse<KeysCommand>("tap lshift a SPACE Chord14 digit0 12").keys,
              (std::vector<std::uint8_t>{83, 49, 116, 15, 26, 12}));
    EXPECT_EQ(Parse<KeysCommand>("press altgrlock lctrl utility").keys,
              (std::vector<std::uint8_t>{120, 114, 127}));
    EXPECT_EQ(Parse<KeysCommand>("release left right up down esc enter").keys,
              (std::vector<std::uint8_t>{105, 107, 90, 106, 1, 76}));
}

TEST(ScriptLine, CodesRaiseTheInterruptAndQueueDoesNot)
{
    // Codes use the whole byte, unlike keys, which stop at 127: 0xB1 is 0x31 with the top bit set,
    // and 255 is accepted.
    CodesCommand codes = Parse<CodesCommand>("codes 0x31 0xB1 255");
    EXPECT_TRUE(codes.raiseInterrupt);
    EXPECT_EQ(codes.codes, (std::vector<std::uint8_t>{0x31, 0xB1, 0xFF}));
    // codes and queue give the same command type, so this flag is what tells them apart. Zero is a
    // valid code.
    EXPECT_FALSE(Parse<CodesCommand>("queue 0").raiseInterrupt);
}

TEST(ScriptLine, SignedValuesTakeALeadingMinus)
{
    // The two settings come first and the id last. With no third number the id is 1, not 0.
    SetModeCommand setMode = Parse<SetModeCommand>("setmode -5 1");
    ASSERT_TRUE(setMode.settings.has_value());
    EXPECT_EQ((*setMode.settings)[0], -5);
    EXPECT_EQ((*setMode.settings)[1], 1);
    EXPECT_EQ(setMode.id, 1);

    // A setting may also be written as an unsigned 32-bit word and is then read as signed:
    // 0xFFFFFFFB is 2^32 - 5 and becomes -5, and 4294967295 becomes -1. The explicit id 0 must not
    // be replaced by the default 1.
    SetModeCommand asWords = Parse<SetModeCommand>("setmode 0xFFFFFFFB 4294967295 0");
    EXPECT_EQ((*asWords.settings)[0], -5);
    EXPECT_EQ((*asWords.settings)[1], -1);
    EXPECT_EQ(asWords.id, 0);

    // Both ends of the signed range are accepted; one step lower, -2147483649, is among the bad
    // lines further down.
    SetModeCommand lowest = Parse<SetModeCommand>("setmode -2147483648 2147483647");
    EXPECT_EQ((*lowest.settings)[0], INT32_MIN);
    EXPECT_EQ((*lowest.settings)[1], INT32_MAX);

    EXPECT_EQ(Parse<GetInfoCommand>("getinfo -1").id, -1);
    // SetCommand keeps its value unsigned, so -8 is stored as 0xFFFFFFF8 and has to be cast back
    // to compare it as a signed number.
    SetCommand setting = Parse<SetCommand>("set display setting2 -8");
    EXPECT_EQ(setting.setting, Setting::DisplaySetting2);
    EXPECT_EQ(static_cast<std::int32_t>(setting.value), -8);
}

TEST(ScriptLine, NullBlocks)
{
    EXPECT_TRUE(Parse<GetInfoCommand>("getinfo 3 null").nullBlock);
    EXPECT_FALSE(Parse<GetInfoCommand>("getinfo 3").nullBlock);
    // The word null takes the place of both settings, so the number after it is already the id: 2
    // here, and 1 when it is left out.
    SetModeCommand setMode = Parse<SetModeCommand>("setmode null 2");
    EXPECT_FALSE(setMode.settings.has_value());
    EXPECT_EQ(setMode.id, 2);
    EXPECT_EQ(Parse<SetModeCommand>("setmode null").id, 1);
    EXPECT_TRUE(Parse<InitStatesCommand>("initstates null").nullInfo);
    EXPECT_FALSE(Parse<InitStatesCommand>("initstates").nullInfo);
}

TEST(ScriptLine, ToUnicodeOptions)
{
    // Without options the buffer size is 2 and no pointer is withheld. The key 0x1C0 does not fit
    // a byte and must arrive whole.
    host::CharacterRequest plain = Parse<ToUnicodeCommand>("tounicode 0x1C0 0x80").request;
    EXPECT_EQ(plain.vk, 0x1C0u);
    EXPECT_EQ(plain.event, 0x80u);
    EXPECT_EQ(plain.bufferSize, 2u);
    // Joined with ||, so a single flag set by mistake fails the check; the full case below joins
    // with && so that a single missing flag fails it.
    EXPECT_FALSE(plain.noState || plain.noInfo || plain.noCount || plain.noShifts || plain.noChars);

    host::CharacterRequest all =
        Parse<ToUnicodeCommand>("tounicode 65 0 size 3 nostate noinfo nocount noshifts nochars")
            .request;
    EXPECT_EQ(all.bufferSize, 3u);
    EXPECT_TRUE(all.noState && all.noInfo && all.noCount && all.noShifts && all.noChars);
}

// type takes the rest of the line, or a quoted text with escapes.
TEST(ScriptLine, TypeTakesTheTextToTheEndOfTheLine)
{
    struct Case {
        const char* line;
        // Code points, not bytes: ö is the one value 0xF6 although it takes two bytes in the line.
        std::vector<std::uint32_t> text;
    };
    // Unquoted text loses the blanks around it and ends at #, so the second row gives a, blank, b.
    // Inside quotes both # and the last blank are kept. The quoted rows are raw strings, so the
    // backslashes reach the parser: \b becomes 8, \e becomes 0x1B and \x41 becomes A.
    const Case cases[] = {
        {"type hello", {'h', 'e', 'l', 'l', 'o'}},
        {"  TYPE  a b   # a comment", {'a', ' ', 'b'}},
        {"type ö€", {0xF6, 0x20AC}},
        {R"(type "# \"x\" ")", {'#', ' ', '"', 'x', '"', ' '}},
        {R"(type "a\bb\t\r\n\e\x41\\")", {'a', 8, 'b', 9, 13, 10, 0x1B, 'A', '\\'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse<TypeCommand>(c.line).text, c.text) << c.line;
    EXPECT_TRUE(StartsDriverFirst("type a"));
    EXPECT_FALSE(ParseLine("typewriter").error.empty()) << "another word, not type";
}

// A byte-order mark, as some editors begin a file with, is no part of the line.
TEST(ScriptLine, AByteOrderMarkIsAccepted)
{
    // If the three bytes stayed, the first word would be the mark followed by tap, which is no
    // command.
    EXPECT_EQ(Parse<KeysCommand>("\xEF\xBB\xBFtap 49").keys, (std::vector<std::uint8_t>{49}));
}

TEST(ScriptLine, AWordThatIsNoKeyNameIsKeptForAHint)
{
    // The word is kept as it was written, so that a caller can work with it. A number out of
    // range, such as 200, is an error too but leaves this field empty.
    EXPECT_EQ(ParseLine("tap ö").unknownKey, "ö");
    EXPECT_EQ(ParseLine("tap 200").unknownKey, "");
}

TEST(ScriptLine, SetLines)
{
    struct Case {
        const char* line;
        Setting setting;
        std::uint32_t value;
    };
    // Word pairs become 1 and 0, named for the abnormal state in some settings: "clock off" sets
    // ControllerClockStopped to 1 and "clock on" sets it to 0. Where a word and a number share a
    // place, the word gets a Setting of its own: "letterswitch absent" is LetterSwitchAbsent, so
    // it cannot be taken for "letterswitch 0". In the same way "busy after 3" is a different
    // Setting from "busy stuck", whose value is 1.
    const Case cases[] = {
        {"set spi present", Setting::SpiPresent, 1},
        {"set spi absent", Setting::SpiPresent, 0},
        {"set spi fail 3", Setting::SpiFailNext, 3},
        {"set utility absent", Setting::UtilityPresent, 0},
        {"set display power 4", Setting::DisplayPower, 4},
        {"set display fail on", Setting::DisplayFail, 1},
        {"set display fail off", Setting::DisplayFail, 0},
        {"set display setting1 12", Setting::DisplaySetting1, 12},
        {"set window QZUTIL present", Setting::QzutilWindow, 1},
        {"set shared 0x604 0xABCD", Setting::SharedWord604, 0xABCD},
        {"set shared 0x1600 0x12345678", Setting::SharedWord1600, 0x12345678},
        {"set ras 2", Setting::RasConnections, 2},
        {"set letterswitch 1", Setting::LetterSwitch, 1},
        {"set letterswitch absent", Setting::LetterSwitchAbsent, 0},
        {"set priority 100", Setting::Priority, 100},
        {"set priority none", Setting::PriorityNone, 0},
        {"set fail map 3", Setting::FailMapping, 3},
        {"set fail event", Setting::FailEvent, 0},
        {"set fail thread", Setting::FailThread, 0},
        {"set fail priority", Setting::FailPriority, 0},
        {"set controller busy stuck", Setting::ControllerBusyStuck, 1},
        {"set controller busy normal", Setting::ControllerBusyStuck, 0},
        {"set controller busy after 3", Setting::ControllerBusyStuckAfter, 3},
        {"set controller announce 20", Setting::ControllerAnnounce, 20},
        {"set controller announce held", Setting::ControllerAnnounceHeld, 0},
        {"set controller clock off", Setting::ControllerClockStopped, 1},
        {"set controller clock on", Setting::ControllerClockStopped, 0},
        {"set controller clock lose 2", Setting::ControllerLoseByte, 2},
        {"set controller tx full", Setting::ControllerTransmitFull, 1},
        {"set controller tx normal", Setting::ControllerTransmitFull, 0},
        {"set controller rx noise", Setting::ControllerReceiveNoise, 1},
        {"set controller rx normal", Setting::ControllerReceiveNoise, 0},
        {"set controller rx stale 4", Setting::ControllerStale, 4},
    };
    for (const Case& c : cases) {
        SetCommand set = Parse<SetCommand>(c.line);
        EXPECT_EQ(set.setting, c.setting) << c.line;
        EXPECT_EQ(set.value, c.value) << c.line;
    }
}

TEST(ScriptLine, CommandsThatStartTheDriverFirst)
{
    // A wait of 0 counts as well, so the kind of command decides and not its argument.
    for (const char* line :
         {"press 1", "release 1", "tap 1", "codes 1", "interrupt", "wait 0", "power on"})
        EXPECT_TRUE(StartsDriverFirst(line)) << line;
    // queue is here while codes is in the list above, in step with the interrupt that codes raises
    // and queue does not. start itself also answers false.
    for (const char* line : {"start", "queue 1", "getinfo 0", "setmode 1 1", "initstates",
                             "tounicode 1 1", "set ras 0"})
        EXPECT_FALSE(StartsDriverFirst(line)) << line;
}

// Each bad line, and words its message must hold.
TEST(ScriptLine, BadLinesSayWhatIsWrongAndWhatWouldBeRight)
{
    struct Case {
        const char* line;
        // Each piece must occur somewhere in the message, in any order. The wording around the
        // pieces can change without breaking the test.
        std::vector<const char*> says;
    };
    // A near miss gets a suggestion, also with letters swapped ("tpa" for 'tap'), while "zzz" is
    // close to nothing and gets the list of commands. One bad key refuses the whole line: "tap 49
    // -1" gives no command although 49 is good. Several rows sit one step past a limit: key 128,
    // code 256, and a wait of 4294967296, which is 2^32. The limit can depend on the word before:
    // shared 0x604 refuses 0x10000 as more than 16 bits, while 0x1600 takes 32 bits in the good
    // lines above.
    const Case cases[] = {
        {"pres 49", {"unknown command 'pres'", "'press'"}},
        {"rleease 49", {"'release'"}},
        {"tpa 49", {"'tap'"}},
        {"zzz", {"unknown command 'zzz'", "start", "tounicode", "set"}},
        {"press", {"key", "press K..."}},
        {"press 128", {"128", "0..127"}},
        {"tap 49 -1", {"-1", "0..127"}},
        {"release xx", {"'xx'", "not a key", "0..127", "key name", "'x'"}},
        {"tap lshit", {"'lshit'", "'lshift'"}},
        {"tap 0xZZ", {"'0xZZ'", "decimal", "0x"}},
        {"codes 256", {"256", "0..255"}},
        {"queue", {"queue B..."}},
        {"start now", {"'now'", "start"}},
        {"interrupt 1", {"'1'"}},
        {"wait", {"wait MS"}},
        {"wait -5", {"negative"}},
        {"wait 4294967296", {"32-bit"}},
        {"power up", {"off or on", "'up'"}},
        {"getinfo", {"getinfo ID [null]"}},
        {"getinfo 1 nul", {"'nul'"}},
        {"setmode 500", {"repeat rate", "setmode DELAY RATE"}},
        {"setmode -2147483649 1", {"32-bit"}},
        {"setmode null 1 2", {"'2'"}},
        {"initstates nul", {"'null'"}},
        {"tounicode 0x41", {"flags"}},
        {"tounicode 0x41 0x80 sizes 3", {"'sizes'", "'size'"}},
        {"tounicode 0x41 0x80 size", {"buffer size"}},
        {"set", {"spi", "letterswitch", "controller"}},
        {"set spy present", {"'spy'", "'spi'"}},
        {"set spi maybe", {"present", "absent", "fail"}},
        {"set display power -1", {"negative"}},
        {"set window other present", {"QZUTIL"}},
        {"set shared 0x600 1", {"0x600", "0x604", "0x1600"}},
        {"set shared 0x604 0x10000", {"16 bits"}},
        {"set fail map 4", {"4", "1 GPIO", "3 control"}},
        {"set fail disk", {"map", "event", "thread", "priority"}},
        {"set controller busy maybe", {"stuck or normal"}},
        {"set controller gears", {"busy", "announce", "clock", "tx", "rx"}},
        {"set controller clock lose 0", {"1 is the next byte"}},
        {"set controller announce 256", {"0..255"}},
        {"set controller rx stale", {"number of bytes"}},
        {"set priority -3", {"negative"}},
        {"type", {"type TEXT"}},
        {"type \"abc", {"closing"}},
        {"type \"a\" b", {"'b'"}},
        {"type \"\\q\"", {"escape", "\\q"}},
        // Bytes that would act on a terminal are shown escaped, never raw.
        {"\x1b[31mtap 1", {"unknown command '\\e[31mtap'"}},
        {"tap \x1b]0;title\x07", {"'\\e]0;title\\a'"}},
        {"tap a\x01", {"'a\\x01'"}},
        {"tap \xFF", {"'\\xFF'"}},
    };
    for (const Case& c : cases) {
        ParsedLine parsed = ParseLine(c.line);
        EXPECT_FALSE(parsed.command.has_value()) << c.line;
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there
        // and count as below 0x20. Newlines pass, because a message may have more than one line.
        for (char byte : parsed.error)
            EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20)
                << c.line << ": a raw control byte in \"" << parsed.error << "\"";
        for (const char* word : c.says)
            EXPECT_NE(parsed.error.find(word), std::string::npos)
                << c.line << ": \"" << parsed.error << "\" lacks \"" << word << "\"";
    }
}

// help, quit and howto are rows of the command table like the others, but
// only a live session has them: there they are parsed, offered by "did you
// mean" and listed; a scenario does not know them.
TEST(ScriptLine, TheLiveSessionsOwnCommandsAreKnownOnlyThere)
{
    auto live = [](const char* line) { return ParseLine(line, kLiveDialect); };
    // ASSERT, because the lines after it dereference the command without looking.
    ASSERT_TRUE(live("help set").command.has_value());
    EXPECT_EQ(std::get<HelpCommand>(*live("help set").command).topic, "set");
    // "?" is another word for help. Help looks at one word, so "extra" is dropped without an
    // error.
    EXPECT_EQ(std::get<HelpCommand>(*live("? tap extra").command).topic, "tap");
    EXPECT_EQ(std::get<HelpCommand>(*live("HELP").command).topic, "");
    EXPECT_TRUE(std::holds_alternative<QuitCommand>(*live("exit # bye").command));
    // The blanks between the characters only part them.
    EXPECT_EQ(std::get<HowToCommand>(*live("howto \xC3\xA9 \xE2\x82\xAC # x").command).words,
              (std::vector<std::string>{"\xC3\xA9", "\xE2\x82\xAC"}));
    EXPECT_TRUE(std::holds_alternative<ListKeysCommand>(*live("keys").command));
    // A path runs to the end of the line and keeps its blank, unlike the words of howto.
    EXPECT_EQ(std::get<ChartCommand>(*live("chart my chart.svg").command).path, "my chart.svg");

    struct Case {
        const char* line;
        const Dialect& dialect;
        std::vector<const char*> says;
    };
    // The same line can differ by dialect: "zzz" lists the session's own commands in one and ends
    // at "set or type" in the other, and "keys" is unknown in a scenario but is refused for its
    // extra word in a session.
    const Case cases[] = {
        {"howto", kLiveDialect, {"no characters given", "howto CHAR..."}},
        {"hwoto e", kLiveDialect, {"unknown command 'hwoto'", "'howto'"}},
        {"zzz", kLiveDialect, {"type, howto, keys, chart, help or quit", "(help describes them)"}},
        {"keys lshift", kLiveDialect, {"unexpected 'lshift'"}},
        {"chart", kLiveDialect, {"no file given for the chart", "chart FILE"}},
        {"keys", kScenarioDialect, {"unknown command 'keys'"}},
        {"quit", kScenarioDialect, {"unknown command 'quit'"}},
        {"howto e", kScenarioDialect, {"unknown command 'howto'"}},
        {"zzz", kScenarioDialect, {"set or type (kbdsim --help describes them)"}},
    };
    for (const Case& c : cases) {
        ParsedLine parsed = ParseLine(c.line, c.dialect);
        EXPECT_FALSE(parsed.command.has_value()) << c.line;
        for (const char* word : c.says)
            EXPECT_NE(parsed.error.find(word), std::string::npos)
                << c.line << ": \"" << parsed.error << "\" lacks \"" << word << "\"";
    }
}

// What Tab offers after a command's name comes from its row.
TEST(ScriptLine, EachRowSaysWhatTabOffersForItsWords)
{
    // The second argument holds the words already complete after the command's name. An empty list
    // has three possible causes: no row of that name, a row without a completion function, or a
    // function with nothing to offer.
    auto offers = [](std::string_view name, std::vector<std::string_view> before) {
        for (const CommandRow& row : CommandTable())
            if (row.name == name)
                return row.complete ? row.complete(before) : std::vector<std::string>{};
        return std::vector<std::string>{};
    };
    auto holds = [](const std::vector<std::string>& words, const char* word) {
        return std::find(words.begin(), words.end(), word) != words.end();
    };
    using Words = std::vector<std::string>;
    // Keys are still offered after two keys, as tap takes any number of them.
    EXPECT_TRUE(holds(offers("tap", {"a", "b"}), "lshift"));
    EXPECT_TRUE(holds(offers("set", {}), "letterswitch"));
    // For set the first word is completed, but after spi there is nothing more to offer.
    EXPECT_TRUE(offers("set", {"spi"}).empty());
    EXPECT_EQ(offers("power", {}), (Words{"on", "off"}));
    EXPECT_TRUE(holds(offers("help", {}), "howto"));
    EXPECT_TRUE(holds(offers("help", {}), "keys"));
    EXPECT_TRUE(offers("wait", {}).empty());
    // expect: its words, then a mode's second word or its state, from the
    // table of modes; the kinds after trace full.
    EXPECT_TRUE(holds(offers("expect", {}), "keystate"));
    EXPECT_TRUE(holds(offers("expect", {}), "trace"));
    // Compared whole, so a further mode that takes keystate as its first word would have to be
    // added here.
    EXPECT_EQ(offers("expect", {"keystate"}), (Words{"capslock"}));
    EXPECT_EQ(offers("expect", {"keystate", "capslock"}), (Words{"on", "off"}));
    EXPECT_EQ(offers("expect", {"overlay"}), (Words{"on", "off"}));
    EXPECT_TRUE(offers("expect", {"overlay", "on"}).empty());
    EXPECT_TRUE(holds(offers("expect", {"trace", "full"}), "frame"));
    EXPECT_TRUE(offers("expect", {"typed"}).empty());
}

// A long bad word costs no more than reading it, and the message shows a
// readable piece of it.
TEST(ScriptLine, ALongBadWordGivesAShortMessageAtOnce)
{
    // 4 << 20 is 4194304 bytes. The long word stands in turn as a key name, a command, a setting
    // and a number, since each place builds its message in its own way.
    for (const std::string& line :
         {"tap " + std::string(4 << 20, 'x'), std::string(4 << 20, 'q'),
          "set " + std::string(4 << 20, 's'), "tap " + std::string(4 << 20, '7')}) {
        ParsedLine parsed = ParseLine(line);
        EXPECT_FALSE(parsed.error.empty());
        // No time is measured: a slow search would show as a slow test. The failure text is cut
        // with substr so that a message that is too long does not flood the output.
        EXPECT_LT(parsed.error.size(), 700u) << parsed.error.substr(0, 700);
        EXPECT_NE(parsed.error.find("more bytes"), std::string::npos)
            << parsed.error.substr(0, 700);
    }
}

}  // namespace
}  // namespace kbdsim
