// The trace's lines in words, as both readable forms show them: the names
// of virtual keys and events, and what each device line says.

#include "kbdsim/render/trace_words.h"

#include <cinttypes>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/handheld.h"
#include "host/windowing.h"
#include "kbdsim/language/virtual_keys.h"
#include "kbdsim/text/format.h"
#include "kbdsim/text/utf8.h"
#include "kbdsim/text/visible.h"
#include "platform/keyboard_driver.h"
#include "platform/virtual_keys.h"

namespace kbdsim {

namespace {

// The shortest form: 10 gives 0xA, where Hex2 gives 0x0A and Hex8 gives 0x0000000A. The widths are
// minimums, so Hex2 of 0x100 keeps its third digit.
std::string Hex(std::uint32_t value)
{
    return Format("0x%" PRIX32, value);
}

std::string Hex2(std::uint32_t value)
{
    return Format("0x%02" PRIX32, value);
}

std::string Hex8(std::uint32_t value)
{
    return Format("0x%08" PRIX32, value);
}

// The bytes 0xC1 and 0x05 give "C1 05". An empty list gives a word, so that the sentence around it
// still reads.
std::string Bytes(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    for (std::uint8_t byte : bytes)
        text += Format(text.empty() ? "%02X" : " %02X", byte);
    return text.empty() ? "nothing" : text;
}

// The virtual keys of the events the driver makes up without a key: the
// dummy stroke, and the hot-key event.
constexpr std::uint32_t kNoKey = 0x00;
constexpr std::uint32_t kHotKey = 0xFF;

// The modifiers a shift-state word reports, for people: " Ctrl Alt".
std::string ModifierNames(std::uint32_t shift)
{
    struct Modifier {
        std::uint32_t flag;
        const char* name;
    };
    // The names come out in the order of this table, not of the bits. The Win entry joins two
    // flags and matches when either is set.
    constexpr Modifier kModifiers[] = {
        {KeyShiftAnyCtrlFlag, "Ctrl"},      {KeyShiftAnyShiftFlag, "Shift"},
        {KeyShiftAnyAltFlag, "Alt"},        {KeyShiftLeftWinFlag | KeyShiftRightWinFlag, "Win"},
        {KeyShiftCapitalFlag, "Caps Lock"}, {KeyShiftNumLockFlag, "Num Lock"},
    };
    std::string names;
    // Each name brings its own leading blank, so the result can be put straight after the shift
    // word, and no modifiers add nothing.
    for (const Modifier& modifier : kModifiers)
        if ((shift & modifier.flag) != 0)
            names += std::string(" ") + modifier.name;
    return names;
}

// 0xE9 gives U+00E9 and 0x1F600 gives U+1F600. 0x10FFFF is the last Unicode code point; a larger
// value is shown as a plain number.
std::string CodePoint(std::uint32_t c)
{
    return c <= 0x10FFFF ? Format("U+%04" PRIX32, c) : Hex(c);
}

std::string CharacterText(std::uint32_t c)
{
    return QuotedText({c}) + " " + CodePoint(c);
}

// ---------------------------------------------------------------- the device's happenings
std::string Quoted(const char* name)
{
    return "\"" + std::string(name) + "\"";
}

std::string SpiText(const host::SpiLine& s)
{
    using namespace host::handheld;
    std::string spi = Quoted(kSpiDeviceName);
    std::string text;
    // The cases go by the exact length as well as the first byte, so a longer message that starts
    // with the same byte is shown as raw bytes.
    if (s.in.size() == 1 && s.in[0] == kReadKeyCodes) {
        text = spi + " read key codes: ";
        if (s.out.empty())
            text += "none";
        // Each answer byte holds a key number and a release bit: key 30 without the bit gives "30
        // down", with it "30 up".
        for (std::size_t i = 0; i < s.out.size(); ++i)
            text += Format(i == 0 ? "%u%s" : ", %u%s", s.out[i] & kKeyNumberMask,
                           (s.out[i] & kReleaseBit) != 0 ? " up" : " down");
    } else if (s.in.size() == 3 && s.in[0] == kKeyboardSetting) {
        // The two bytes are shown as one number, the first on the left: 0x01 and 0x2C give 0x012C.
        text = spi + " keyboard setting " + Format("0x%02X%02X", s.in[1], s.in[2]);
        if (!s.out.empty())
            text += ", answer " + Bytes(s.out);
    } else {
        text = spi + " sent " + Bytes(s.in) + ", answer " + Bytes(s.out);
    }
    // Added to whichever text was chosen, so a failed transfer still shows what was sent.
    return text + (s.ok ? "" : " — FAILED");
}

std::string FrameText(const host::FrameLine& f)
{
    std::string text = "direct exchange: sent " + Bytes(f.sent) + ", received " + Bytes(f.received);
    // The sizes are tested before the bytes are read. A second received byte of 1 gives "1 code
    // waiting"; any other value, 0 included, takes the plural.
    if (f.sent.size() >= 2 && f.sent[0] == host::handheld::kReadKeyCodes && f.received.size() >= 2)
        text += Format(f.received[1] == 1 ? " (%u code waiting)" : " (%u codes waiting)",
                       f.received[1]);
    return text;
}

std::string RegisterText(const host::RegisterLine& r)
{
    using namespace host::handheld;
    // A value that is none of the four steps is still shown, without a note.
    if (r.addr == kPowerSequenceRegister) {
        const char* step = r.value == kPowerOffStarts  ? " (power-off starts)"
                           : r.value == kPowerOffEnds  ? " (power-off ends)"
                           : r.value == kPowerOnStarts ? " (power-on starts)"
                           : r.value == kPowerOnEnds   ? " (power-on ends)"
                                                       : "";
        return "power-sequence register ← " + Hex(r.value) + step;
    }
    if (r.addr == kGpioEdgeDetect)
        return "GPIO edge-detect status ← " + Hex(r.value) + " (clears latched edges)";
    // Tested before the range of the shared page, which would show the word without its meaning.
    if (r.addr == kSharedPageBase + kSharedAltGrLockWord)
        return "shared page " + Hex(kSharedAltGrLockWord) + " ← " + Hex(r.value) +
               " (utility key: the AltGr lock was " + (r.value != 0 ? "on)" : "off)");
    // The range takes in its base but not base plus size, and the address is shown as an offset:
    // 0x10 past the base gives "shared page 0x10".
    if (r.addr >= kSharedPageBase && r.addr < kSharedPageBase + kSharedPageSize)
        return "shared page " + Hex(r.addr - kSharedPageBase) + " ← " + Hex(r.value);
    return "register " + Hex8(r.addr) + " ← " + Hex(r.value);
}

// Which of the two display settings an escape is about: 1, 2, or 0 for
// another escape.
int SettingNumber(const host::EscapeLine& e)
{
    return e.code == host::handheld::kEscapeSetting1   ? 1
           : e.code == host::handheld::kEscapeSetting2 ? 2
                                                       : 0;
}

std::string MessageText(const host::MessageLine& m)
{
    std::string window = Hex(m.hwnd) + (m.name.empty() ? "" : " \"" + m.name + "\"");
    std::string text = "message " + Hex(m.msg);
    // The two known messages replace the start of the line; the window and the delivery are added
    // to all alike.
    if (m.msg == host::handheld::kMessageChordKey)
        text = "chord key: message " + Hex(m.msg) + " (WM_LBUTTONDOWN)";
    else if (m.msg == host::handheld::kMessageUtilityKey)
        text = "utility key: message " + Hex(m.msg) + " (WM_USER)";
    text += " to window " + window;
    if (m.msg == host::handheld::kMessageChordKey)
        text += " (the handle at shared page " + Hex(host::handheld::kSharedChordWindow) + ")";
    return text + (m.delivered ? "" : " — not delivered");
}

std::string CallText(const host::CallLine& c)
{
    std::string text = c.fn;
    if (!c.asked.empty())
        text += " (" + c.asked + ")";
    // Shown as signed, so 0xFFFFFFFF reads -1. A call without a result gets no arrow, which keeps
    // it apart from one that returned 0.
    if (c.result)
        text += " → " + std::to_string(static_cast<std::int32_t>(*c.result));
    if (c.words) {
        text += "  [";
        for (std::size_t i = 0; i < c.words->size(); ++i)
            text += (i > 0 ? ", " : "") + std::to_string((*c.words)[i]);
        text += "]";
    }
    if (c.error != 0)
        text += "  error " + std::to_string(c.error);
    return text;
}

// Keeps a value that was not written apart from a written 0.
std::string Optional(const std::optional<std::uint32_t>& value, bool hex = false)
{
    if (!value)
        return "unwritten";
    return hex ? Hex8(*value) : std::to_string(*value);
}

}  // namespace

std::string VirtualKeyWord(std::uint32_t vk)
{
    std::string text = VirtualKeyName(vk & 0xFF);
    // The word has three parts: the key in the low byte, the bits of kMarks, and the rest. If any
    // bit of the rest is set, the whole word is shown, with the name of its low byte only in
    // brackets.
    if ((vk & ~0xFFu & ~kMarks) != 0)
        return Hex8(vk) + " (" + text + ")";
    if ((vk & kMarks) != 0)
        text += " [" + Hex8(vk & kMarks) + "]";
    return text;
}

// What an event without a character is for, where the driver made it up or
// gave it a role: "dummy stroke", "chord key 3".
std::string EventRole(std::uint32_t vk, std::uint32_t flags)
{
    std::uint32_t key = vk & 0xFF;
    bool press = (flags & KeyStateDownFlag) != 0;
    // A word with bits beyond the key and its marks gets no role, whatever its low byte says.
    if ((vk & ~0xFFu & ~kMarks) != 0)
        return "";
    if (key == kNoKey)
        return "dummy stroke";
    if (key == kHotKey)
        return "hot-key event";
    // The mark decides: VK_F20 without it is not a reset and goes on to the tests below.
    if (key == VK_F20 && (vk & kMadeUpMark) != 0)
        return "key-state reset";
    if (key == VK_OEM_8)
        return "utility key";
    // All the marks have to be set here, not just one. The press turns the overlay on and the
    // release turns it off.
    if (key == VK_NUMLOCK && (vk & kMarks) == kMarks)
        return press ? "numeric overlay on" : "numeric overlay off";
    if (key == VK_CAPITAL)
        return "Caps Lock";
    if (int chord = host::handheld::ChordOfVirtualKey(key); chord != 0)
        return "chord key " + std::to_string(chord);
    return "";
}

std::string EventAction(std::uint32_t flags, std::uint32_t event, bool autoRepeat)
{
    // The flags have to equal the down flag exactly; a further bit leads to the raw flags at the
    // end. An auto-repeat is tested first, so it reads "repeat" even when the event says that the
    // key was down before. Unusual compares the result with the word "press", so that word has to
    // change in both places.
    if (flags == KeyStateDownFlag && autoRepeat)
        return "repeat";
    if (flags == KeyStateDownFlag)
        return (event & KeyStatePrevDownFlag) != 0 ? "re-press" : "press";
    if (flags == 0)
        return "release";
    return "flags " + Hex2(flags);
}

std::string ModeText(const host::ModeLine& m)
{
    using namespace host::handheld;
    // An unknown id gets the plain word "mode"; the number at the end of the line still tells
    // which it was.
    const char* name = m.id == kModeCapsLock         ? "Caps Lock"
                       : m.id == kModeAltGrLock      ? "AltGr lock"
                       : m.id == kModeNumericOverlay ? "numeric overlay"
                                                     : "mode";
    return Quoted(kUtilityDeviceName) + " " + std::string(name) + (m.on ? " on" : " off") +
           " (mode " + Hex(m.id) + ")";
}

std::string_view ColourOf(const host::TraceBody& body)
{
    // The last lambda takes each type not named above it, such as the SPI and acknowledgement
    // lines. A new type is therefore painted blue without a word from the compiler.
    return std::visit(host::Overloaded{
                          [](const host::KeyLine&) { return kBold; },
                          [](const host::CharLine&) { return kGreen; },
                          [](const host::CallLine&) { return kCyan; },
                          [](const host::ModeLine&) { return kMagenta; },
                          [](const host::EscapeLine&) { return kMagenta; },
                          [](const host::MessageLine&) { return kMagenta; },
                          [](const host::RegisterLine&) { return kYellow; },
                          [](const host::StallLine&) { return kRed; },
                          [](const auto&) { return kBlue; },
                      },
                      body);
}

bool IsFailure(const host::TraceBody& body)
{
    // What counts as failure differs by type: a call fails by its error whatever its result, a
    // character request by its result whatever its error, and an escape only by a negative result.
    // The last lambda makes a new type count as no failure until it is named here.
    return std::visit(host::Overloaded{
                          [](const host::SpiLine& s) { return !s.ok; },
                          [](const host::ThreadLine& t) { return !t.ok; },
                          [](const host::EscapeLine& e) { return e.result < 0; },
                          [](const host::MessageLine& m) { return !m.delivered; },
                          [](const host::CallLine& c) { return c.error != 0; },
                          [](const host::CharLine& c) { return c.result != 0; },
                          [](const host::StallLine&) { return true; },
                          [](const auto&) { return false; },
                      },
                      body);
}

TraceWords::TraceWords(bool colour, bool raw) : colour_(colour), raw_(raw) {}

std::string TraceWords::Paint(std::string_view colour, const std::string& text) const
{
    // An empty colour leaves the text plain even when colours are on; KeyText relies on this for
    // words it gives no colour.
    if (!colour_ || colour.empty())
        return text;
    return std::string(colour) + text + std::string(kReset);
}

std::string TraceWords::Time(std::uint64_t t) const
{
    // Right-aligned in seven places, so 250 gets four blanks in front. A longer number is not cut
    // but pushes the line to the right.
    return Paint(kDim, Format("%7" PRIu64 " ms", t)) + "  ";
}

std::string TraceWords::KeyText(const host::KeyLine& key, const host::CharLine* character,
                                bool autoRepeat) const
{
    // All three values have to match; the same virtual key with a scan code or flags is shown as
    // an ordinary event.
    if (key.vk == host::kStartUpVirtualKey && key.scan == 0 && key.flags == 0)
        return "start-up call (" + Hex(host::kStartUpVirtualKey) + ", 0, 0): the keyboard is there";

    // Only the character request tells whether the key was down before. Without one the key's own
    // flags stand in, and a press then cannot read "re-press".
    std::uint32_t event = character ? character->event : key.flags;
    std::string action = EventAction(key.flags, event, autoRepeat);
    std::string text = PadToWidth(action, 9);
    text += PadToWidth(VirtualKeyWord(key.vk), 24) + " ";
    text += PadToWidth("scan " + (key.scan == 0 ? std::string("0") : Hex2(key.scan)), 12);
    std::string role = EventRole(key.vk, key.flags);
    // Without a request there is no character or shift state to show, only the role, if the event
    // has one.
    if (character == nullptr)
        return role.empty() ? text : text + Paint(kDim, role);

    const host::CharLine& c = *character;
    // Handled before anything is read from the answer, because a rejected request may have left
    // its values unwritten. The raw form lists them all the same.
    if (c.result != 0) {
        std::string rejected = "character request rejected: result " + std::to_string(c.result) +
                               ", error " + std::to_string(c.error);
        if (raw_)
            rejected += "  count " + Optional(c.count) + ", char " + Optional(c.character, true) +
                        ", shift " + Optional(c.shift, true) + "  event " + Hex2(c.event);
        return text + Paint(kRed, rejected);
    }
    // The 0 only lets the bits be tested; whether the word was written is asked of c.shift itself.
    std::uint32_t shift = c.shift.value_or(0);
    std::string what;
    std::string_view colour;
    // The order decides. A character needs both words written and no no-character flag; next comes
    // Alt+number entry, then the role, and "no character" is said only of a press. A release
    // without any of these leaves the column blank, still padded so that the shift words line up.
    if (c.character && c.shift && (shift & KeyShiftNoCharacterFlag) == 0) {
        what = CharacterText(*c.character);
        colour = kGreen;
    } else if ((shift & kAltNumberEntryBit) != 0) {
        what = "Alt+number entry";
    } else if (!role.empty()) {
        what = role;
        colour = kDim;
    } else if ((key.flags & KeyStateDownFlag) != 0) {
        what = "no character";
        colour = kDim;
    }
    text += Paint(colour, PadToWidth(what, 20)) + " ";
    if (c.shift)
        text += Paint(kDim, "shift " + Hex8(shift) + ModifierNames(shift));
    else
        text += Paint(kRed, "shift unwritten");
    return text + Unusual(key, c, action);
}

std::string TraceWords::Unusual(const host::KeyLine& key, const host::CharLine& c,
                                const std::string& action) const
{
    // The brief form has no room for these; only the raw form tells what departs from the
    // expected.
    if (!raw_)
        return "";
    std::string text;
    // Compared as an optional, so an unwritten count is reported just like a wrong one.
    if (c.count != std::optional<std::uint32_t>(1))
        text += "  count " + Optional(c.count);
    if (c.error != 0)
        text += "  error " + std::to_string(c.error);
    // The slot the character goes in: a press without a character holds
    // 255 in it, a release or an event the Alt+number entry took leaves it.
    std::uint32_t shift = c.shift.value_or(0);
    bool noCharacter = c.shift && (shift & KeyShiftNoCharacterFlag) != 0;
    bool press = (key.flags & KeyStateDownFlag) != 0;
    // True where the slot is expected to stay unwritten.
    bool left = !press || (shift & kAltNumberEntryBit) != 0;
    // With a character the slot is compared with itself, so only a missing one is reported.
    // Without one, a press that wrote 255 is as expected, a press that wrote nothing gives "char
    // unwritten", and a release that wrote 0x41 gives "char 0x41".
    std::optional<std::uint32_t> due = !noCharacter ? c.character
                                       : left       ? std::nullopt
                                                    : std::optional<std::uint32_t>(0xFF);
    if (c.character != due || (!noCharacter && !c.character))
        text += "  char " + (c.character ? Hex(*c.character) : std::string("unwritten"));
    // The event word that fits the action: 0 for a release, the down flag for a press, and the
    // previous-down flag as well for a repeat or re-press. A repeat whose event lacks that second
    // flag is therefore reported.
    std::uint32_t implied = !press              ? 0u
                            : action == "press" ? KeyStateDownFlag
                                                : KeyStateDownFlag | KeyStatePrevDownFlag;
    if (c.event != implied)
        text += "  event " + Hex2(c.event);
    return text.empty() ? "" : Paint(kRed, text);
}

std::string TraceWords::CharText(const host::CharLine& c) const
{
    std::string text = "KeybdDriverVKeyToUnicode(" + VirtualKeyWord(c.vk) + ", " + Hex2(c.event) +
                       ") → " + std::to_string(c.result);
    if (c.error != 0)
        text += "  error " + std::to_string(c.error);
    text += "  count " + Optional(c.count) + ", char ";
    // 255 is what the slot holds when there is no character, so it is shown as a number and not as
    // the letter U+00FF.
    if (c.character)
        text += *c.character == 0xFF ? "255" : CharacterText(*c.character);
    else
        text += "unwritten";
    text += ", shift " + Optional(c.shift, true);
    return text;
}

bool IsDisplaySettingRead(const host::EscapeLine& e)
{
    // The words of the escape's input that ask for a write.
    bool write = e.in && (*e.in == 1 || *e.in == 11);
    // An escape without input is no read either: an input of 0 gives true, an absent one false.
    return SettingNumber(e) != 0 && e.in && !write;
}

// A read of a display setting is remembered, so that the write that follows
// can say which way the setting went.
std::string TraceWords::EscapeText(const host::EscapeLine& e)
{
    // This call also changes the remembered reading, so it has to run once for each escape, in
    // order. Describing the same write twice could give "down to 3" first and "set to 3" the
    // second time.
    std::string text = EscapeMeaning(e);
    if (raw_)
        text += "  [in " + (e.in ? Hex(*e.in) : std::string("none")) + ", value " +
                std::to_string(e.value) + ", result " + std::to_string(e.result) + "]";
    return text;
}

std::string TraceWords::EscapeMeaning(const host::EscapeLine& e)
{
    std::string outcome = e.result < 0 ? " — FAILED (" + std::to_string(e.result) + ")" : "";
    if (e.code == host::handheld::kEscapePowerState) {
        std::string text = "display power state (escape " + Hex(e.code) + ")";
        // On failure the value is not looked at, and the display is taken to be on.
        if (e.result < 0)
            return text + outcome + ": the display counts as on";
        // 3 and 4 count as off, every other value as on.
        bool off = e.value == 3 || e.value == 4;
        return text + ": " + std::to_string(e.value) + (off ? ", off" : ", on");
    }
    int setting = SettingNumber(e);
    if (setting != 0 && e.in) {
        // Setting 1 has its reading at index 0 and setting 2 at index 1; the test for 0 above
        // keeps the index from going below the start.
        std::optional<std::int32_t>& read = settingRead_[setting - 1];
        std::string name = "display setting " + std::to_string(setting);
        if (IsDisplaySettingRead(e)) {
            // Forgotten before the result is looked at, so a failed read leaves no older value for
            // the next write to be compared with.
            read.reset();
            if (e.result < 0)
                return name + " read" + outcome;
            read = e.value;
            return name + " is " + std::to_string(e.value);
        }
        // After a read of 5, a write of 3 gives "down to 3" and one of 7 "up to 7". A write of 5,
        // or one without a read before it, gives "set to".
        std::string step = "set to ";
        if (read && e.value < *read)
            step = "down to ";
        else if (read && e.value > *read)
            step = "up to ";
        // A reading serves one write only, even a failed one; the next write needs a read of its
        // own to show a direction.
        read.reset();
        return name + " " + step + std::to_string(e.value) + outcome;
    }
    // Also reached by a display setting's escape that came without input, as it can be told
    // neither as a read nor as a write.
    return "display escape " + Hex(e.code) + (e.in ? " in " + Hex(*e.in) : "") + ", value " +
           std::to_string(e.value) + outcome;
}

std::string TraceWords::Describe(const host::TraceBody& body)
{
    // std::visit needs the same return type from every lambda, so the fixed sentences are wrapped
    // in std::string. A key line that comes this way is told without a character request and not
    // as a repeat.
    return std::visit(
        host::Overloaded{
            [&](const host::KeyLine& k) { return KeyText(k, nullptr, false); },
            [&](const host::CharLine& c) { return CharText(c); },
            [](const host::CallLine& c) { return CallText(c); },
            [](const host::ThreadLine& t) {
                return "interrupt thread priority " + std::to_string(t.priority) +
                       (t.ok ? "" : " — could not be set");
            },
            [](const host::AckLine&) { return std::string("keyboard interrupt acknowledged"); },
            [](const host::PulseLine&) { return std::string("\"DisplayStandbyEvent\" pulsed"); },
            [](const host::SpiLine& s) { return SpiText(s); },
            [](const host::FrameLine& f) { return FrameText(f); },
            [](const host::RegisterLine& r) { return RegisterText(r); },
            [](const host::ModeLine& m) { return ModeText(m); },
            [&](const host::EscapeLine& e) { return EscapeText(e); },
            [](const host::MessageLine& m) { return MessageText(m); },
            [](const host::StallLine& l) {
                return "the driver gave up: " + std::to_string(l.reads) +
                       " reads of the port with no byte through, then the frame ends";
            },
            [](const host::DebugLine& d) { return d.text; },
        },
        body);
}

}  // namespace kbdsim
