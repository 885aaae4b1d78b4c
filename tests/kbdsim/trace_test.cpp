// Trace lines: the JSON fields of every kind, in order, with the contract's
// signedness and nulls; and the readable trace's key lines and typed text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kbdsim/language/virtual_keys.h"
#include "kbdsim/render/brief_trace.h"
#include "kbdsim/render/full_trace.h"
#include "kbdsim/render/json_trace.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {
namespace {

// Builds trace records by hand, each a time in milliseconds and one kind of line, and checks the
// text made of them. JsonLine, QuotedText, VirtualKeyName and VisibleText turn one value into one
// string. FullTrace and BriefTrace keep state between calls: a KeyLine is held until the CharLine
// that follows it, so the tests add the two in that order and read the text from the second call.
// Loops over cases make a new trace in each round, so that nothing held or remembered passes from
// one case to the next. Readable text is mostly searched for parts, while JSON is compared whole.
TEST(JsonLine, EveryKindWithItsFieldsInOrder)
{
    struct Case {
        host::TraceRecord record;
        const char* json;
    };
    // The braces give the fields in the order of the JSON, and numbers written in hex come out in
    // decimal: event 0xC0 is 192. A missing value is shown in two ways. In a char line an empty
    // count, char or shift is written as null, and so is the result of a call that returns
    // nothing; the words of a call are left out altogether when there are none. Empty byte lists
    // stay as [].
    const Case cases[] = {
        {{0, host::KeyLine{0x10000, 0, 0}},
         R"({"t": 0, "kind": "key", "vk": 65536, "scan": 0, "flags": 0})"},
        {{550, host::CharLine{0x41, 0xC0, 0, 0, 1, 0x61, 0xC3}},
         R"({"t": 550, "kind": "char", "vk": 65, "event": 192, "result": 0, "error": 0, "count": 1, "char": 97, "shift": 195})"},
        {{1, host::CharLine{0x41, 0x80, 87, 87, std::nullopt, std::nullopt, std::nullopt}},
         R"({"t": 1, "kind": "char", "vk": 65, "event": 128, "result": 87, "error": 87, "count": null, "char": null, "shift": null})"},
        {{2,
          host::CallLine{"KeybdDriverGetInfo", 1, 0, std::vector<std::int32_t>{500, 20, -1, -1}}},
         R"({"t": 2, "kind": "call", "fn": "KeybdDriverGetInfo", "result": 1, "error": 0, "words": [500, 20, -1, -1]})"},
        {{2, host::CallLine{"KeybdDriverGetInfo", 0, 87, std::nullopt}},
         R"({"t": 2, "kind": "call", "fn": "KeybdDriverGetInfo", "result": 0, "error": 87})"},
        {{3, host::CallLine{"KeybdDriverPowerHandler", std::nullopt, 0, std::nullopt}},
         R"({"t": 3, "kind": "call", "fn": "KeybdDriverPowerHandler", "result": null, "error": 0})"},
        {{0, host::ThreadLine{145, false}},
         R"({"t": 0, "kind": "thread", "priority": 145, "ok": false})"},
        {{0, host::AckLine{}}, R"({"t": 0, "kind": "ack"})"},
        {{0, host::PulseLine{}}, R"({"t": 0, "kind": "pulse"})"},
        {{0, host::SpiLine{{0x95, 0x12, 0x34}, {}, true}},
         R"({"t": 0, "kind": "spi", "in": [149, 18, 52], "out": [], "ok": true})"},
        {{0, host::FrameLine{{0x90, 0x11}, {}}},
         R"({"t": 0, "kind": "frame", "sent": [144, 17], "received": []})"},
        {{0, host::RegisterLine{0xA4400400, 0x2000}},
         R"({"t": 0, "kind": "register", "addr": 2755658752, "value": 8192})"},
        {{0, host::ModeLine{0x69, true}}, R"({"t": 0, "kind": "mode", "id": 105, "on": true})"},
        // The escape's value is signed; its result, like every other number, is not.
        {{0, host::EscapeLine{0xC0230004, 1, -2, -1}},
         R"({"t": 0, "kind": "escape", "code": 3223519236, "in": 1, "value": -2, "result": 4294967295})"},
        {{0, host::EscapeLine{0x1804, std::nullopt, 3, 1}},
         R"({"t": 0, "kind": "escape", "code": 6148, "in": null, "value": 3, "result": 1})"},
        {{0, host::MessageLine{0xA110, "QZUTIL", 0x400, true}},
         R"({"t": 0, "kind": "message", "hwnd": 41232, "name": "QZUTIL", "msg": 1024, "delivered": true})"},
        {{0, host::MessageLine{0x1234, "", 0x201, false}},
         R"({"t": 0, "kind": "message", "hwnd": 4660, "name": "", "msg": 513, "delivered": false})"},
    };
    // The whole line is compared, so spacing and field order count as well. A new kind of record
    // is not covered until it has a row above.
    for (const Case& c : cases)
        EXPECT_EQ(JsonLine(c.record), c.json);
}

TEST(QuotedText, ControlCharactersAreMadeVisible)
{
    // The input is code points and the output UTF-8: 0xE9 becomes the bytes C3 A9.
    EXPECT_EQ(QuotedText({'a', 0xE9, 0x20AC}), "\"a\xC3\xA9\xE2\x82\xAC\"");
    // Return, tab and escape have short forms; the other control characters get two hex digits.
    // 0x85 lies above ASCII but is a control character too, so it is escaped and not written as
    // UTF-8.
    EXPECT_EQ(QuotedText({'\r', '\t', 0x1B, 0x01, 0x7F, 0x85}), R"("\r\t\e\x01\x7F\x85")");
    // The quote and the backslash are escaped as well; otherwise a typed quote would look like the
    // end of the text.
    EXPECT_EQ(QuotedText({'"', '\\'}), R"("\"\\")");
    // 99999 is a valid code point and is written in four bytes. 0xD800 is a surrogate and 0x110000
    // lies past the last code point, 0x10FFFF; neither has a UTF-8 form, so their numbers are
    // shown.
    EXPECT_EQ(QuotedText({99999, 0xD800, 0x110000}), "\"\xF0\x98\x9A\x9F\\u{D800}\\u{110000}\"");
}

TEST(VirtualKeyName, PlatformNames)
{
    // Letters and digits have their ASCII codes. Others count from a base: 0x67 is 0x60 + 7, and
    // 0x83 is 0x70 + 19, which is F20 because F1 is 0x70. A code without a name is shown in hex.
    EXPECT_EQ(VirtualKeyName(0x41), "VK_A");
    EXPECT_EQ(VirtualKeyName(0x35), "VK_5");
    EXPECT_EQ(VirtualKeyName(0xA0), "VK_LSHIFT");
    EXPECT_EQ(VirtualKeyName(0x67), "VK_NUMPAD7");
    EXPECT_EQ(VirtualKeyName(0x83), "VK_F20");
    EXPECT_EQ(VirtualKeyName(0xDE), "VK_OEM_7");
    EXPECT_EQ(VirtualKeyName(0x00), "VK 0x00");
}

TEST(FullTrace, KeyLineCarriesItsCharacter)
{
    FullTrace trace(false);
    trace.Add({0, host::SpiLine{{0x90}, {49}, true}});
    EXPECT_EQ(trace.Add({0, host::KeyLine{0x41, 0x1E, 0x80}}), "") << "held for its char line";
    std::string line = trace.Add({0, host::CharLine{0x41, 0x80, 0, 0, 1, 0x61, 0x83}});

    for (const char* part : {"0 ms", "key", "press", "VK_A", "scan 0x1E", "\"a\" U+0061"})
        EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
    // The last character is a newline, and the next check finds the first newline in that same
    // place, so there is exactly one.
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
}

TEST(FullTrace, MarksRepeatsAndReleasesAreSpelledOut)
{
    FullTrace trace(false);
    // The key carries a mark in its high bits: 0x020000A0 is 0x02000000 with VK_LSHIFT, 0xA0, in
    // the low byte. The name comes from the low byte and the mark is shown in brackets. The key
    // line has flags 0x80 just as a first press does; it is the char line, with event 0xC0 in
    // place of 0x80, that makes this a repeat. The character 0xFF stands for none.
    trace.Add({5, host::KeyLine{0x020000A0, 0x2A, 0x80}});
    std::string shift = trace.Add({5, host::CharLine{0x020000A0, 0xC0, 0, 0, 1, 0xFF, 0x200100C3}});
    EXPECT_NE(shift.find("repeat"), std::string::npos) << shift;
    EXPECT_NE(shift.find("VK_LSHIFT [0x02000000]"), std::string::npos) << shift;
    EXPECT_NE(shift.find("no character"), std::string::npos) << shift;

    // The same trace goes on, since the pair before it is complete. Event 0 is a release, and its
    // char line has no character at all.
    trace.Add({6, host::KeyLine{0x41, 0x1E, 0}});
    std::string release = trace.Add({6, host::CharLine{0x41, 0, 0, 0, 1, std::nullopt, 0x10043}});
    EXPECT_NE(release.find("release"), std::string::npos) << release;
}

// The events the driver makes up, and the keys with a role, say so where a
// character would stand.
TEST(FullTrace, MadeUpEventsAreNamed)
{
    struct Case {
        std::uint32_t vk;
        std::uint32_t flags;
        const char* says;
    };
    // The mark and the low byte decide together: 0x83 alone is VK_F20, but with 0x01000000 it is
    // the key-state reset. Overlay on and off share one key and differ in the flags, 0x80 and 0.
    // The chord keys are not numbered in one run: key 1 is 0xC1 and key 14 is 0xD3, not 0xCE. A
    // key that appears in more than one row has another part of the same line checked.
    const Case cases[] = {
        {0x01000000, 0x80, "VK 0x00 [0x01000000]"}, {0x01000000, 0x80, "dummy stroke"},
        {0x000000FF, 0x80, "hot-key event"},        {0x01000083, 0x80, "key-state reset"},
        {0x000000DF, 0x80, "utility key"},          {0x020000C1, 0x80, "chord key 1"},
        {0x020000D3, 0x80, "chord key 14"},         {0x03000090, 0x80, "numeric overlay on"},
        {0x03000090, 0x00, "numeric overlay off"},  {0x03000090, 0x80, "VK_NUMLOCK [0x03000000]"},
    };
    for (const Case& c : cases) {
        FullTrace trace(false);
        trace.Add({0, host::KeyLine{c.vk, 0, c.flags}});
        std::string line = trace.Add({0, host::CharLine{c.vk, c.flags, 0, 0, 1, 0xFF, 0x00010080}});
        EXPECT_NE(line.find(c.says), std::string::npos) << c.says << " in " << line;
    }
}

TEST(FullTrace, DeviceHappeningsInWords)
{
    struct Case {
        host::TraceBody body;
        const char* says;
    };
    // Power steps share one register address, so the value tells them apart: 0x2000 and 0x200F
    // frame the power-off, 0x2010 and 0x201F the power-on. For the display state, 4 is off and 0
    // is on, but a result of -1 overrides the value and the line reports the failure. A message to
    // the QZUTIL window is put down to the utility key, one to a window without a name to a chord
    // key.
    const Case cases[] = {
        {host::ModeLine{0x64, true}, "Caps Lock on (mode 0x64)"},
        {host::ModeLine{0x69, false}, "AltGr lock off (mode 0x69)"},
        {host::ModeLine{0x6B, true}, "numeric overlay on (mode 0x6B)"},
        {host::EscapeLine{0x1804, std::nullopt, 4, 1},
         "display power state (escape 0x1804): 4, off"},
        {host::EscapeLine{0x1804, std::nullopt, 0, 1}, "0, on"},
        {host::EscapeLine{0x1804, std::nullopt, 0, -1}, "FAILED (-1): the display counts as on"},
        {host::RegisterLine{0xA4400400, 0x2000}, "power-off starts"},
        {host::RegisterLine{0xA4400400, 0x200F}, "power-off ends"},
        {host::RegisterLine{0xA4400400, 0x2010}, "power-on starts"},
        {host::RegisterLine{0xA4400400, 0x201F}, "power-on ends"},
        {host::RegisterLine{0xA8014600, 1}, "utility key: the AltGr lock was on"},
        {host::MessageLine{0x1234, "", 0x201, true},
         "chord key: message 0x201 (WM_LBUTTONDOWN) to window 0x1234"},
        {host::MessageLine{0xA110, "QZUTIL", 0x400, true},
         "utility key: message 0x400 (WM_USER) to window 0xA110 \"QZUTIL\""},
        {host::MessageLine{0xA110, "QZUTIL", 0x400, false}, "not delivered"},
    };
    for (const Case& c : cases) {
        FullTrace trace(false);
        std::string line = trace.Add({0, c.body});
        EXPECT_NE(line.find(c.says), std::string::npos) << c.says << " in " << line;
    }
}

TEST(FullTrace, DisplaySettingStepsSayTheirDirection)
{
    // One trace serves the whole test, since a direction compares two values: 2 and then -2 is a
    // step down, 7 and then 11 a step up. In these records inputs 0 and 10 read a setting and 1
    // and 11 change it.
    FullTrace trace(false);
    EXPECT_NE(trace.Add({0, host::EscapeLine{0xC0230004, 0, 2, 1}}).find("display setting 1 is 2"),
              std::string::npos);
    EXPECT_NE(
        trace.Add({0, host::EscapeLine{0xC0230004, 1, -2, 1}}).find("display setting 1 down to -2"),
        std::string::npos);
    // The returned text is not checked; the record is here to let the trace see the value 7 before
    // the step to 11.
    trace.Add({0, host::EscapeLine{0xC0230008, 10, 7, 1}});
    EXPECT_NE(
        trace.Add({0, host::EscapeLine{0xC0230008, 11, 11, 1}}).find("display setting 2 up to 11"),
        std::string::npos);
    // The value 0 of a failed read must not be reported as the setting, so the line says that the
    // read failed.
    EXPECT_NE(trace.Add({0, host::EscapeLine{0xC0230008, 10, 0, -1}}).find("read — FAILED (-1)"),
              std::string::npos);
}

TEST(FullTrace, AKeyLineWithoutItsCharLineIsNotLost)
{
    FullTrace trace(false);
    trace.Add({0, host::KeyLine{0x41, 0x1E, 0x80}});
    // Another kind of record arrives while the key line is still held. The held line must come out
    // in the same text as the new one, or the key event would vanish from the trace.
    std::string text = trace.Add({0, host::AckLine{}});
    EXPECT_NE(text.find("VK_A"), std::string::npos) << text;
    EXPECT_NE(text.find("acknowledged"), std::string::npos) << text;
    // Nothing is held any more, so the key is not printed a second time.
    EXPECT_EQ(trace.Flush(), "");
}

TEST(FullTrace, TypedTextIsQuoted)
{
    FullTrace trace(false);
    EXPECT_EQ(trace.TypedText({'a', '\r'}), "typed: \"a\\r\"\n");
}

TEST(VisibleText, WhatWouldNotPrintIsEscapedAndLongTextIsCut)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    // The input is bytes of UTF-8. Bytes that form no character are shown one by one, as 0xFF and
    // a lone lead byte 0xC3 are, and the byte-order mark is spelled out because it would be
    // invisible. The length 3 is given for "a\0b" since a plain C string would end at the zero.
    // The last row has 50 bytes against a limit of 40, so 40 are kept and the note counts the
    // other 10.
    const Case cases[] = {
        {"tap a", "tap a"},
        {"ö € 😀", "ö € 😀"},
        {"\x1b[31mred", "\\e[31mred"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\xEF\xBB\xBFtap", "\\u{FEFF}tap"},
        {"\xFF\xC3", "\\xFF\\xC3"},
        {"\r\t\x7F", "\\r\\t\\x7F"},
        {std::string(50, 'x'), std::string(40, 'x') + "… (10 more bytes)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisibleText(c.text, 40), c.shown);
}

// The brief form: one line per key event with its key, what it did and
// what was held; the device's actions in words; the exchanges behind them
// left out.
TEST(BriefTrace, OneLinePerKeyEventWithItsCharacterAndModifiers)
{
    BriefTrace trace(false);
    // The exchange prints nothing, but the trace takes note of it: the byte received, 49, is the
    // code of the key in the line below.
    EXPECT_EQ(trace.Add({0, host::SpiLine{{0x90}, {49}, true}}), "");
    trace.Add({0, host::KeyLine{0x41, 0x1E, 0x80}});
    // The whole line is compared, so the column widths count too. Shift comes from 0x20000000 in
    // the shift word, which the repeat at 600 ms lacks.
    EXPECT_EQ(trace.Add({0, host::CharLine{0x41, 0x80, 0, 0, 1, 0x41, 0x20000083}}),
              "      0 ms  key 49 a              press    \"A\"                with Shift\n");
    // The acknowledgement ends the interrupt. What follows without a new exchange is taken as the
    // driver's own doing.
    EXPECT_EQ(trace.Add({0, host::AckLine{}}), "");
    // Outside an interrupt, the driver's own: an auto-repeat.
    trace.Add({600, host::KeyLine{0x41, 0x1E, 0x80}});
    EXPECT_NE(
        trace.Add({600, host::CharLine{0x41, 0xC0, 0, 0, 1, 0x61, 0x083}}).find("repeat   \"a\""),
        std::string::npos);
    // 0xB1 is 49 + 0x80, the release code of the same key.
    trace.Add({700, host::SpiLine{{0x90}, {0xB1}, true}});
    trace.Add({700, host::KeyLine{0x41, 0x1E, 0}});
    // A release has no character and nothing held, and its line ends right after the word, without
    // padding.
    EXPECT_EQ(trace.Add({700, host::CharLine{0x41, 0, 0, 0, 1, std::nullopt, 0x10003}}),
              "    700 ms  key 49 a              release\n");
    trace.Add({700, host::AckLine{}});
    // In answer to a key code, a press of a key the windowing model holds
    // down (Alt pressed again after a key released with it): a re-press.
    trace.Add({800, host::SpiLine{{0x90}, {0xB1}, true}});
    // The event is 0xC0, as in the repeat at 600 ms. The difference is the exchange just before
    // it, with no acknowledgement between.
    trace.Add({800, host::KeyLine{0xA4, 0x38, 0x80}});
    EXPECT_NE(trace.Add({800, host::CharLine{0xA4, 0xC0, 0, 0, 1, 0xFF, 0x110100C3}})
                  .find("re-press no character"),
              std::string::npos);
}

TEST(BriefTrace, ModifiersByNameAndTheLocksAsTheUtilityDriverWasTold)
{
    BriefTrace trace(false);
    EXPECT_EQ(trace.Add({0, host::ModeLine{0x69, true}}),
              "      0 ms  AltGr lock on (told to the utility driver)\n");
    // Both locks come from mode lines and stay on until another mode line changes them, so they
    // must be added before the key event whose line is to name them.
    trace.Add({0, host::ModeLine{0x6B, true}});
    trace.Add({0, host::SpiLine{{0x90}, {114}, true}});
    trace.Add({0, host::KeyLine{0xA2, 0x1D, 0x80}});
    // No mode line told of Ctrl or Caps Lock, so these two come from the shift word, from the bits
    // 0x48000000.
    std::string line = trace.Add({0, host::CharLine{0xA2, 0x80, 0, 0, 1, 0xFF, 0x48010083}});
    for (const char* part :
         {"key 114 lctrl", "no character", "Ctrl, Caps Lock, AltGr lock, overlay"})
        EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
}

TEST(BriefTrace, ExchangesShowOnlyWhenTheyFail)
{
    struct Case {
        host::TraceBody body;
        const char* says;  // empty: nothing shown
    };
    // Thread and exchange records appear both ways: silent when they succeed, shown when they
    // fail. A call with its result is shown even on success, as are display settings and messages.
    // The register write stays silent here, though the full trace has words for it.
    const Case cases[] = {
        {host::AckLine{}, ""},
        {host::PulseLine{}, ""},
        {host::SpiLine{{0x90}, {49}, true}, ""},
        {host::FrameLine{{0x90}, {0x31}}, ""},
        {host::RegisterLine{0xA4400400, 0x2000}, ""},
        {host::ThreadLine{145, true}, ""},
        {host::ThreadLine{145, false}, "could not be set"},
        {host::SpiLine{{0x90}, {}, false}, "\"SPI1:\""},
        {host::EscapeLine{0xC0230004, 1, -4, 1}, "display setting 1"},
        {host::MessageLine{0x1234, "", 0x201, true}, "message 0x201"},
        {host::CallLine{"KeybdDriverGetInfo", 1, 0, std::vector<std::int32_t>{36, 2}},
         "KeybdDriverGetInfo"},
    };
    for (const Case& c : cases) {
        BriefTrace trace(false);
        std::string text = trace.Add({0, c.body});
        // The empty case needs a branch of its own: find with an empty string succeeds at position
        // 0 of any text and would prove nothing.
        if (*c.says == '\0')
            EXPECT_EQ(text, "") << text;
        else
            EXPECT_NE(text.find(c.says), std::string::npos) << c.says << " in " << text;
    }
}

TEST(BriefTrace, DeadKeysAreNamedFromTheLayout)
{
    LayoutProbe probe;
    // The layout is filled in by hand with just this key. No exchange is added in this test, so
    // the trace can learn the number 28 only from here, by the key code and scan code that match
    // the event.
    ProbedKey& acute = probe.keys[28];
    acute.delivers = true;
    acute.vk = 0xDB;
    acute.scan = 0x0D;
    // The flag marks the legend as a dead key: 0xB4 is the acute accent, and 0x60 in the next line
    // the grave.
    acute.base = Legend{0xB4, true};
    acute.shift = Legend{0x60, true};
    // The trace gets a function that returns the layout, not the layout itself. The function
    // refers to probe, so probe must outlive the trace; declared first, it is destroyed last.
    BriefTrace trace(false, [&probe] { return &probe; });
    trace.Add({0, host::KeyLine{0xDB, 0x0D, 0x80}});
    // The character is 0xFF, none, so the accent has to come from the layout. The shift word lacks
    // 0x20000000, which selects the base legend.
    std::string line = trace.Add({0, host::CharLine{0xDB, 0x80, 0, 0, 1, 0xFF, 0x10083}});
    EXPECT_NE(line.find("key 28 VK_OEM_4"), std::string::npos) << line;
    EXPECT_NE(line.find("dead ´"), std::string::npos) << line;
    trace.Add({0, host::KeyLine{0xDB, 0x0D, 0x80}});
    // With 0x20000000 added, Shift is held and the same key shows its shifted legend.
    line = trace.Add({0, host::CharLine{0xDB, 0x80, 0, 0, 1, 0xFF, 0x20010083}});
    EXPECT_NE(line.find("dead `"), std::string::npos) << line;
}

TEST(FullTrace, ColourOnlyWhenAsked)
{
    FullTrace plain(false), coloured(true);
    host::TraceRecord ack{0, host::AckLine{}};
    // The byte 0x1B begins a terminal's colour sequences, so its absence shows that the text is
    // plain.
    EXPECT_EQ(plain.Add(ack).find('\x1b'), std::string::npos);
    EXPECT_NE(coloured.Add(ack).find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace kbdsim
