/*
 * Turns trace records into text for people, either in full with the raw values or in a brief form
 * that names keys by their labels and leaves routine records out. A key record is held back,
 * because the character request that follows for the same virtual key is printed on its line;
 * whatever else comes next flushes it first, which keeps the order. The brief form also remembers
 * the last key codes read, the AltGr lock and the overlay, and asks for the layout's chart once.
 * After the last record, a key may still be held until Flush or a command, comment or typed line.
 */
#include "kbdsim/readable_trace.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/handheld.h"
#include "host/trace.h"
#include "kbdsim/language/key_names.h"
#include "platform/keyboard_driver.h"

namespace kbdsim {

namespace {

std::string Hex(std::uint32_t value)
{
    return Format("0x%" PRIX32, value);
}

// Two digits at least, not at most: 0x05 is padded, 0x100 stays whole.
std::string Hex2(std::uint32_t value)
{
    return Format("0x%02" PRIX32, value);
}

std::string Hex8(std::uint32_t value)
{
    return Format("0x%08" PRIX32, value);
}

// An empty list reads "nothing", so that a sentence such as "sent nothing" still holds.
std::string Bytes(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    for (std::uint8_t byte : bytes)
        text += Format(text.empty() ? "%02X" : " %02X", byte);
    return text.empty() ? "nothing" : text;
}

// ---------------------------------------------------------------- names
// The platform's virtual-key names, except letters, digits, function and
// numeric-pad keys, which are named by rule.
struct NamedKey {
    std::uint32_t vk;
    const char* name;
};
// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {0x01, "VK_LBUTTON"},  {0x02, "VK_RBUTTON"},   {0x03, "VK_CANCEL"},    {0x04, "VK_MBUTTON"},
    {0x08, "VK_BACK"},     {0x09, "VK_TAB"},       {0x0C, "VK_CLEAR"},     {0x0D, "VK_RETURN"},
    {0x10, "VK_SHIFT"},    {0x11, "VK_CONTROL"},   {0x12, "VK_MENU"},      {0x13, "VK_PAUSE"},
    {0x14, "VK_CAPITAL"},  {0x15, "VK_KANA"},      {0x17, "VK_JUNJA"},     {0x18, "VK_FINAL"},
    {0x19, "VK_KANJI"},    {0x1B, "VK_ESCAPE"},    {0x1C, "VK_CONVERT"},   {0x1D, "VK_NONCONVERT"},
    {0x1E, "VK_ACCEPT"},   {0x1F, "VK_MODECHANGE"},
    {0x20, "VK_SPACE"},    {0x21, "VK_PRIOR"},     {0x22, "VK_NEXT"},      {0x23, "VK_END"},
    {0x24, "VK_HOME"},     {0x25, "VK_LEFT"},      {0x26, "VK_UP"},        {0x27, "VK_RIGHT"},
    {0x28, "VK_DOWN"},     {0x29, "VK_SELECT"},    {0x2A, "VK_PRINT"},     {0x2B, "VK_EXECUTE"},
    {0x2C, "VK_SNAPSHOT"}, {0x2D, "VK_INSERT"},    {0x2E, "VK_DELETE"},    {0x2F, "VK_HELP"},
    {0x5B, "VK_LWIN"},     {0x5C, "VK_RWIN"},      {0x5D, "VK_APPS"},      {0x5F, "VK_SLEEP"},
    {0x6A, "VK_MULTIPLY"}, {0x6B, "VK_ADD"},       {0x6C, "VK_SEPARATOR"}, {0x6D, "VK_SUBTRACT"},
    {0x6E, "VK_DECIMAL"},  {0x6F, "VK_DIVIDE"},
    {0x90, "VK_NUMLOCK"},  {0x91, "VK_SCROLL"},
    {0xA0, "VK_LSHIFT"},   {0xA1, "VK_RSHIFT"},    {0xA2, "VK_LCONTROL"},  {0xA3, "VK_RCONTROL"},
    {0xA4, "VK_LMENU"},    {0xA5, "VK_RMENU"},
    {0xBA, "VK_OEM_1"},    {0xBB, "VK_OEM_PLUS"},  {0xBC, "VK_OEM_COMMA"}, {0xBD, "VK_OEM_MINUS"},
    {0xBE, "VK_OEM_PERIOD"}, {0xBF, "VK_OEM_2"},   {0xC0, "VK_OEM_3"},
    {0xDB, "VK_OEM_4"},    {0xDC, "VK_OEM_5"},     {0xDD, "VK_OEM_6"},     {0xDE, "VK_OEM_7"},
    {0xDF, "VK_OEM_8"},    {0xE2, "VK_OEM_102"},   {0xE5, "VK_PROCESSKEY"},
    {0xF6, "VK_ATTN"},     {0xF7, "VK_CRSEL"},     {0xF8, "VK_EXSEL"},     {0xF9, "VK_EREOF"},
    {0xFA, "VK_PLAY"},     {0xFB, "VK_ZOOM"},      {0xFC, "VK_NONAME"},    {0xFD, "VK_PA1"},
    {0xFE, "VK_OEM_CLEAR"},
};
// clang-format on

// The two marks key translation puts on some events; they have no names, so
// they are shown as they are, together in one bracket.
constexpr std::uint32_t kMarks = 0x03000000;

// The low byte names the key. The marks alone are set behind the name, so 0x03000090 gives
// "VK_NUMLOCK [0x03000000]"; with other high bits the whole word leads instead, so 0x00010041
// gives "0x00010041 (VK_A)".
std::string VirtualKeyWord(std::uint32_t vk)
{
    std::string text = VirtualKeyName(vk & 0xFF);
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
    // With high bits other than the marks the low byte is not taken for a role.
    if ((vk & ~0xFFu & ~kMarks) != 0)
        return "";
    if (key == 0x00)
        return "dummy stroke";
    if (key == 0xFF)
        return "hot-key event";
    // Without the mark this is the ordinary VK_F20.
    if (key == 0x83 && (vk & 0x01000000) != 0)
        return "key-state reset";
    if (key == 0xDF)
        return "utility key";
    // Both marks are needed; a Num Lock event with one or none has no role here.
    if (key == 0x90 && (vk & kMarks) == kMarks)
        return press ? "numeric overlay on" : "numeric overlay off";
    if (key == 0x14)
        return "Caps Lock";
    // The chord keys lie in two runs: 0xC1 to 0xCB are 1 to 11, and 0xD1 to 0xD3 go on with 12 to
    // 14. So 0xC3 is chord key 3 and 0xD2 is chord key 13.
    if (key >= 0xC1 && key <= 0xCB)
        return "chord key " + std::to_string(key - 0xC1 + 1);
    if (key >= 0xD1 && key <= 0xD3)
        return "chord key " + std::to_string(key - 0xD1 + 12);
    return "";
}

// flags is what the driver sent, and event the word of the character request, whose previous-down
// bit tells a repeat from a first press. Flags that are neither exactly down nor zero are shown as
// a number instead of being forced into a word.
std::string EventAction(std::uint32_t flags, std::uint32_t event)
{
    if (flags == KeyStateDownFlag)
        return (event & KeyStatePrevDownFlag) != 0 ? "repeat" : "press";
    if (flags == 0)
        return "release";
    return "flags " + Hex2(flags);
}

// The modifiers a shift-state word reports, for people: " Ctrl Alt".
std::string ModifierNames(std::uint32_t shift)
{
    struct Modifier {
        std::uint32_t flag;
        const char* name;
    };
    constexpr Modifier kModifiers[] = {
        {KeyShiftAnyCtrlFlag, "Ctrl"},      {KeyShiftAnyShiftFlag, "Shift"},
        {KeyShiftAnyAltFlag, "Alt"},        {KeyShiftLeftWinFlag | KeyShiftRightWinFlag, "Win"},
        {KeyShiftCapitalFlag, "Caps Lock"}, {KeyShiftNumLockFlag, "Num Lock"},
    };
    std::string names;
    // Each name brings its own leading space, so the result can be set straight behind the shift
    // word and is empty when nothing is held.
    for (const Modifier& modifier : kModifiers)
        if ((shift & modifier.flag) != 0)
            names += std::string(" ") + modifier.name;
    return names;
}

// Four digits at least, as in U+00D6. A value past the last Unicode code point is no character and
// stays plain hex.
std::string CodePoint(std::uint32_t c)
{
    return c <= 0x10FFFF ? Format("U+%04" PRIX32, c) : Hex(c);
}

std::string CharacterText(std::uint32_t c)
{
    return QuotedText({c}) + " " + CodePoint(c);
}

// ---------------------------------------------------------------- the device's happenings
std::string SpiText(const host::SpiLine& s)
{
    std::string text;
    // The first byte sent picks the form. In the answer to 0x90 each byte is one key code: the low
    // seven bits are the key number and the top bit marks a release, so 0x23 reads "35 down" and
    // 0xA3 "35 up".
    if (!s.in.empty() && s.in[0] == 0x90) {
        text = "\"SPI1:\" read key codes: ";
        if (s.out.empty())
            text += "none";
        for (std::size_t i = 0; i < s.out.size(); ++i)
            text += Format(i == 0 ? "%u%s" : ", %u%s", s.out[i] & 0x7F,
                           (s.out[i] & 0x80) != 0 ? " up" : " down");
    } else if (s.in.size() == 3 && s.in[0] == 0x95) {
        // The two bytes after the command are printed as one number, the first one high: 95 01 2C
        // gives 0x012C.
        text = "\"SPI1:\" keyboard setting " + Format("0x%02X%02X", s.in[1], s.in[2]);
    } else {
        text = "\"SPI1:\" sent " + Bytes(s.in) + ", answer " + Bytes(s.out);
    }
    return text + (s.ok ? "" : " — FAILED");
}

std::string FrameText(const host::FrameLine& f)
{
    std::string text = "direct exchange: sent " + Bytes(f.sent) + ", received " + Bytes(f.received);
    // Both lengths are tested before the bytes are looked at. The second byte received is the
    // count, so an answer of 00 03 adds "(3 codes waiting)".
    if (f.sent.size() >= 2 && f.sent[0] == 0x90 && f.received.size() >= 2)
        text += Format(" (%u codes waiting)", f.received[1]);
    return text;
}

std::string RegisterText(const host::RegisterLine& r)
{
    using namespace host::handheld;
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
    // This word is tested before the page as a whole, whose range would otherwise take it and lose
    // the note about the lock.
    if (r.addr == kSharedPageBase + kSharedAltGrLockWord)
        return "shared page " + Hex(kSharedAltGrLockWord) + " ← " + Hex(r.value) +
               " (utility key: the AltGr lock was " + (r.value != 0 ? "on)" : "off)");
    // The end of the page is exclusive, and the offset into it is shown rather than the address.
    if (r.addr >= kSharedPageBase && r.addr < kSharedPageBase + kSharedPageSize)
        return "shared page " + Hex(r.addr - kSharedPageBase) + " ← " + Hex(r.value);
    return "register " + Hex8(r.addr) + " ← " + Hex(r.value);
}

// An id without a name is still shown by its number, which closes the line in every case.
std::string ModeText(const host::ModeLine& m)
{
    const char* name = m.id == 0x64   ? "Caps Lock"
                       : m.id == 0x69 ? "AltGr lock"
                       : m.id == 0x6B ? "numeric overlay"
                                      : "mode";
    return "\"QZU1:\" " + std::string(name) + (m.on ? " on" : " off") + " (mode " + Hex(m.id) + ")";
}

std::string MessageText(const host::MessageLine& m)
{
    std::string window = Hex(m.hwnd) + (m.name.empty() ? "" : " \"" + m.name + "\"");
    std::string text = "message " + Hex(m.msg);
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
    // The result is stored unsigned but read as signed, so 0xFFFFFFFF is shown as -1. A call
    // without a result gets no arrow.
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

// An empty value means that nothing was written there, which is kept apart from a written zero.
std::string Optional(const std::optional<std::uint32_t>& value, bool hex = false)
{
    if (!value)
        return "unwritten";
    return hex ? Hex8(*value) : std::to_string(*value);
}

constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kGreen = "\x1b[32m";
constexpr std::string_view kYellow = "\x1b[33m";
constexpr std::string_view kBlue = "\x1b[34m";
constexpr std::string_view kMagenta = "\x1b[35m";
constexpr std::string_view kCyan = "\x1b[36m";
constexpr std::string_view kReset = "\x1b[0m";

// An exact overload wins over the generic one, so a record type that is not listed falls through
// to blue.
std::string_view ColourOf(const host::TraceBody& body)
{
    return std::visit(host::Overloaded{
                          [](const host::KeyLine&) { return kBold; },
                          [](const host::CharLine&) { return kGreen; },
                          [](const host::CallLine&) { return kCyan; },
                          [](const host::ModeLine&) { return kMagenta; },
                          [](const host::EscapeLine&) { return kMagenta; },
                          [](const host::MessageLine&) { return kMagenta; },
                          [](const host::RegisterLine&) { return kYellow; },
                          [](const auto&) { return kBlue; },
                      },
                      body);
}

// Each type has its own sign of failure: a negative result for an escape, where zero and above are
// fine, but a nonzero error for a call and a nonzero result for a character request. A type not
// listed here never counts as failed.
bool IsFailure(const host::TraceBody& body)
{
    return std::visit(host::Overloaded{
                          [](const host::SpiLine& s) { return !s.ok; },
                          [](const host::ThreadLine& t) { return !t.ok; },
                          [](const host::EscapeLine& e) { return e.result < 0; },
                          [](const host::MessageLine& m) { return !m.delivered; },
                          [](const host::CallLine& c) { return c.error != 0; },
                          [](const host::CharLine& c) { return c.result != 0; },
                          [](const auto&) { return false; },
                      },
                      body);
}

}  // namespace

// The regular ranges are worked out and only the rest is looked up: 0x41 gives VK_A, 0x65
// VK_NUMPAD5 and 0x7B VK_F12. A key in neither reads "VK 0x07", with a space, so it cannot pass
// for a real name. High bits must be masked off first, or nothing matches.
std::string VirtualKeyName(std::uint32_t vk)
{
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return "VK_" + std::string(1, static_cast<char>(vk));
    if (vk >= 0x60 && vk <= 0x69)
        return "VK_NUMPAD" + std::to_string(vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87)
        return "VK_F" + std::to_string(vk - 0x70 + 1);
    for (const NamedKey& key : kNamedKeys)
        if (key.vk == vk)
            return key.name;
    return "VK " + Hex2(vk);
}

// ---------------------------------------------------------------- the readable trace
std::string ReadableTrace::Paint(std::string_view colour, const std::string& text) const
{
    // The text comes back unchanged without colour, so callers need not ask whether colour is on.
    if (!colour_ || colour.empty())
        return text;
    return std::string(colour) + text + std::string(kReset);
}

std::string ReadableTrace::Line(std::uint64_t t, std::string_view kind, std::string_view colour,
                                const std::string& text) const
{
    // Time and kind have fixed widths, so the texts of successive lines start in one column. The
    // label is padded before it is painted, since escape sequences would otherwise count towards
    // the width.
    std::string time = Format("%7" PRIu64 " ms", t);
    std::string label = PadToWidth(std::string(kind), 9);
    return Paint(kDim, time) + "  " + Paint(colour, label) + " " + text + "\n";
}

// The full text of a key event, with the answer to its character request when there was one. A
// null character means none followed, and the line then ends with the event's role, if it has one.
std::string ReadableTrace::KeyText(const host::KeyLine& key, const host::CharLine* character) const
{
    if (key.vk == 0x10000 && key.scan == 0 && key.flags == 0)
        return "start-up call (0x10000, 0, 0): the keyboard is there";

    // Only the request's own word carries the previous state of the key; the event's flags stand
    // in for it when there was no request.
    std::uint32_t event = character ? character->event : key.flags;
    std::string text = PadToWidth(EventAction(key.flags, event), 8);
    text += PadToWidth(VirtualKeyWord(key.vk), 24) + " ";
    text += PadToWidth("scan " + (key.scan == 0 ? std::string("0") : Hex2(key.scan)), 12);
    std::string role = EventRole(key.vk, key.flags);
    if (character == nullptr)
        return role.empty() ? text : text + Paint(kDim, role);

    const host::CharLine& c = *character;
    // A rejected request has no answer worth showing, so the line ends with its codes.
    if (c.result != 0)
        return text + Paint(kRed, "character request rejected: result " + std::to_string(c.result) +
                                      ", error " + std::to_string(c.error));
    // An unwritten shift word counts as zero in the tests below, but is not printed as one at the
    // end.
    std::uint32_t shift = c.shift.value_or(0);
    std::string what;
    std::string_view colour;
    // The character counts only if both it and the shift word were written and the word does not
    // say that there is none. The cases after this go from the more telling to the less; a release
    // that fits none of them stays blank.
    if (c.character && c.shift && (shift & KeyShiftNoCharacterFlag) == 0) {
        what = CharacterText(*c.character);
        colour = kGreen;
    } else if ((shift & 0x2000) != 0) {
        what = "Alt+number entry";
    } else if (!role.empty()) {
        what = role;
        colour = kDim;
    } else if ((key.flags & KeyStateDownFlag) != 0) {
        what = "no character";
        colour = kDim;
    }
    // A blank text is padded as well, which keeps the shift words in one column.
    text += Paint(colour, PadToWidth(what, 20)) + " ";
    if (c.shift)
        text += Paint(kDim, "shift " + Hex8(shift) + ModifierNames(shift));
    return text;
}

std::string ReadableTrace::CharText(const host::CharLine& c) const
{
    // Used for a request that could not be joined to a held key, so it spells out the whole call
    // with each value the driver left unwritten.
    std::string text = "KeybdDriverVKeyToUnicode(" + VirtualKeyWord(c.vk) + ", " + Hex2(c.event) +
                       ") → " + std::to_string(c.result);
    if (c.error != 0)
        text += "  error " + std::to_string(c.error);
    text += "  count " + Optional(c.count) + ", char ";
    // 0xFF is shown as a number, not as the letter ÿ.
    if (c.character)
        text += *c.character == 0xFF ? "255" : CharacterText(*c.character);
    else
        text += "unwritten";
    text += ", shift " + Optional(c.shift, true);
    return text;
}

// A read of a display setting is remembered, so that the write that follows
// can say which way the setting went.
std::string ReadableTrace::EscapeText(const host::EscapeLine& e)
{
    std::string outcome = e.result < 0 ? " — FAILED (" + std::to_string(e.result) + ")" : "";
    if (e.code == host::handheld::kEscapePowerState) {
        std::string text = "display power state (escape " + Hex(e.code) + ")";
        // A failed query says nothing about the display, so the line states what it is taken for.
        if (e.result < 0)
            return text + outcome + ": the display counts as on";
        // Of the power states only 3 and 4 are off.
        bool off = e.value == 3 || e.value == 4;
        return text + ": " + std::to_string(e.value) + (off ? ", off" : ", on");
    }
    int setting = e.code == host::handheld::kEscapeSetting1   ? 1
                  : e.code == host::handheld::kEscapeSetting2 ? 2
                                                              : 0;
    if (setting != 0 && e.in) {
        // The slot of this setting; the two settings are remembered apart.
        std::optional<std::int32_t>& read = settingRead_[setting - 1];
        std::string name = "display setting " + std::to_string(setting);
        // An input of 1 or 11 writes the setting and any other input reads it.
        bool write = *e.in == 1 || *e.in == 11;
        if (!write) {
            // Cleared before the result is looked at, so that after a failed read the next write
            // has no stale value to be compared with.
            read.reset();
            if (e.result < 0)
                return name + " read" + outcome;
            read = e.value;
            return name + " is " + std::to_string(e.value);
        }
        // After a read of 5, a write of 3 says "down to 3" and one of 7 "up to 7". An equal value,
        // or no read before it, says "set to".
        std::string step = "set to ";
        if (read && e.value < *read)
            step = "down to ";
        else if (read && e.value > *read)
            step = "up to ";
        // A read serves one write only; a second write without a new read between them says "set
        // to".
        read.reset();
        return name + " " + step + std::to_string(e.value) + outcome;
    }
    return "display escape " + Hex(e.code) + (e.in ? " in " + Hex(*e.in) : "") + ", value " +
           std::to_string(e.value) + outcome;
}

// There is no generic case, so a new record type does not compile until it is described here.
// Describing a display setting changes what is remembered of it, so each record must be described
// once and in order.
std::string ReadableTrace::Describe(const host::TraceBody& body)
{
    return std::visit(
        host::Overloaded{
            [&](const host::KeyLine& k) { return KeyText(k, nullptr); },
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
        },
        body);
}

// ---------------------------------------------------------------- the brief form
namespace {

// The same ids that ModeText tests as plain numbers; a change has to be made in both places.
constexpr std::uint32_t kModeCapsLock = 0x64;
constexpr std::uint32_t kModeAltGrLock = 0x69;
constexpr std::uint32_t kModeOverlay = 0x6B;

std::string BriefModeText(const host::ModeLine& m)
{
    const char* name = m.id == kModeCapsLock    ? "Caps Lock"
                       : m.id == kModeAltGrLock ? "AltGr lock"
                       : m.id == kModeOverlay   ? "numeric overlay"
                                                : nullptr;
    // A mode without a name falls back to the full text, which shows its number.
    if (name == nullptr)
        return ModeText(m);
    return std::string(name) + (m.on ? " on" : " off") + " (told to the utility driver)";
}

// The order decides: Ctrl with Alt is AltGr whatever else is held, and the AltGr lock comes before
// Shift, so Shift with the lock on still gives the AltGr-lock layer.
Layer LayerOf(std::uint32_t shift, bool altGrLock)
{
    bool ctrlAlt = (shift & KeyShiftAnyCtrlFlag) != 0 && (shift & KeyShiftAnyAltFlag) != 0;
    if (ctrlAlt)
        return Layer::AltGr;
    if (altGrLock)
        return Layer::AltGrLock;
    if ((shift & KeyShiftAnyShiftFlag) != 0)
        return Layer::Shift;
    return Layer::Base;
}

}  // namespace

// The key of an event: by its scan code and virtual key in the layout, or
// the one key of the read that brought it.
std::optional<std::uint8_t> ReadableTrace::KeyNumber(const host::KeyLine& key)
{
    // The layout is asked for at the first key that needs a number, because the answer may take a
    // probe. The flag is set first, so a null answer is final as well.
    if (!askedLayout_ && layout_) {
        askedLayout_ = true;
        chart_ = layout_();
    }
    // A scan code of zero tells no key apart, so such an event goes straight to the key codes
    // read.
    if (chart_ != nullptr && key.scan != 0) {
        std::optional<std::uint8_t> byScan;
        // Key numbers are indexes into keys, and entry 0 is passed over.
        for (std::size_t number = 1; number < chart_->keys.size(); ++number) {
            const ChartKey& entry = chart_->keys[number];
            if (!entry.delivers || entry.scan != key.scan)
                continue;
            // Scan code and virtual key together settle it at once. Failing that, the first key
            // with the same scan code is taken, which finds the key behind an event sent with
            // another virtual key.
            if (entry.vk == (key.vk & 0xFF))
                return static_cast<std::uint8_t>(number);
            if (!byScan)
                byScan = static_cast<std::uint8_t>(number);
        }
        if (byScan)
            return byScan;
    }
    // With two or more codes in the read it is open which one this event came from, so no number
    // is given. The mask takes off the release bit.
    if (readCodes_.size() == 1)
        return static_cast<std::uint8_t>(readCodes_[0] & 0x7F);
    return std::nullopt;
}

std::string ReadableTrace::BriefKeyText(const host::KeyLine& key, const host::CharLine& c)
{
    std::optional<std::uint8_t> number = KeyNumber(key);
    std::string who = VirtualKeyWord(key.vk);
    if (number) {
        std::string name = NameOfKey(*number);
        // An event the driver makes on a key's behalf (Win for a chord key)
        // is named as well.
        bool own = chart_ == nullptr || chart_->keys[*number].vk == (key.vk & 0xFF);
        // A key without a label keeps its virtual-key word. One whose event carries another
        // virtual key than the chart has for it gets both names; with no chart to compare against,
        // the label stands alone.
        who = "key " + std::to_string(*number) + " " +
              (name.empty() ? who
               : own        ? name
                            : name + " " + VirtualKeyName(key.vk & 0xFF));
    }
    bool press = (key.flags & KeyStateDownFlag) != 0;
    std::string text = PadToWidth(who, 21) + " " + PadToWidth(EventAction(key.flags, c.event), 8);
    if (c.result != 0)
        return text + Paint(kRed, "character request rejected: result " + std::to_string(c.result));

    std::uint32_t shift = c.shift.value_or(0);
    std::string role = EventRole(key.vk, key.flags);
    std::string what;
    std::string_view colour = kDim;
    if (c.character && c.shift && (shift & KeyShiftNoCharacterFlag) == 0) {
        what = QuotedText({*c.character});
        colour = kGreen;
    } else if ((shift & 0x2000) != 0) {
        what = "Alt+number entry";
    } else if (!role.empty()) {
        what = role;
    } else if (press) {
        what = "no character";
        // A dead key gives no character on its press, so it is recognised by the legend on the
        // layer that the shift word and the AltGr lock select.
        if (number && chart_ != nullptr) {
            const std::optional<Legend>& legend =
                LegendOn(chart_->keys[*number], LayerOf(shift, altGrLock_));
            if (legend && legend->dead) {
                // substr and pop_back take off the first and last byte, the quotes, which leaves
                // "dead ´".
                what = "dead " + QuotedText({legend->character}).substr(1);
                what.pop_back();
                colour = kRed;
            }
        }
    }
    // A release shows no modifiers. With nothing to say either, the padding after the action is
    // cut so that the line has no trailing blanks.
    if (!press) {
        if (what.empty())
            text.erase(text.find_last_not_of(' ') + 1);
        return text + Paint(colour, what);
    }
    struct Held {
        bool on;
        const char* name;
    };
    // The first four come from the shift word, the AltGr lock and the overlay from the mode
    // records seen so far.
    const Held held[] = {
        {(shift & KeyShiftAnyShiftFlag) != 0, "Shift"},
        {(shift & KeyShiftAnyCtrlFlag) != 0, "Ctrl"},
        {(shift & KeyShiftAnyAltFlag) != 0, "Alt"},
        {(shift & KeyShiftCapitalFlag) != 0, "Caps Lock"},
        {altGrLock_, "AltGr lock"},
        {overlay_, "overlay"},
    };
    std::string names;
    // The first name brings "with" and the others a comma: "with Shift, Alt".
    for (const Held& modifier : held)
        if (modifier.on)
            names += (names.empty() ? "with " : ", ") + std::string(modifier.name);
    return text + Paint(colour, names.empty() ? what : PadToWidth(what, 16)) + Paint(kDim, names);
}

std::string ReadableTrace::AddBrief(const host::TraceRecord& record)
{
    const host::TraceBody& body = record.body;
    // A request for the same virtual key completes the held event, and the two become one line at
    // the time of the key, not of the request.
    if (const auto* character = std::get_if<host::CharLine>(&body); character && heldKey_) {
        const auto& key = std::get<host::KeyLine>(heldKey_->body);
        if (key.vk == character->vk) {
            std::uint64_t t = heldKey_->t;
            heldKey_.reset();
            return Paint(kDim, Format("%7" PRIu64 " ms", t)) + "  " +
                   BriefKeyText(key, *character) + "\n";
        }
    }
    // This must come before the record is taken in below: the held key has to be named by the read
    // that brought it and with the modes that held then, not by what this record changes. Its line
    // is returned in front of whatever this record adds.
    std::string text = Flush();
    if (const auto* key = std::get_if<host::KeyLine>(&body)) {
        // The start-up call is no key press, so the brief form neither holds nor shows it.
        if (key->vk != 0x10000)
            heldKey_ = record;
        return text;
    }
    // Each read of key codes replaces the last, an empty one too. The read itself is not printed
    // unless it failed.
    if (const auto* spi = std::get_if<host::SpiLine>(&body);
        spi && !spi->in.empty() && spi->in[0] == 0x90)
        readCodes_ = spi->out;
    // The two modes are remembered for the key lines that follow.
    if (const auto* mode = std::get_if<host::ModeLine>(&body)) {
        if (mode->id == kModeAltGrLock)
            altGrLock_ = mode->on;
        if (mode->id == kModeOverlay)
            overlay_ = mode->on;
        return text + Paint(kDim, Format("%7" PRIu64 " ms", record.t)) + "  " +
               Paint(kMagenta, BriefModeText(*mode)) + "\n";
    }
    // The kinds a reader of the brief form needs; of the others only failures are shown.
    bool shown = std::holds_alternative<host::EscapeLine>(body) ||
                 std::holds_alternative<host::MessageLine>(body) ||
                 std::holds_alternative<host::CallLine>(body) ||
                 std::holds_alternative<host::CharLine>(body) || IsFailure(body);
    if (!shown)
        return text;
    std::string_view colour = IsFailure(body) ? kRed : ColourOf(body);
    return text + Paint(kDim, Format("%7" PRIu64 " ms", record.t)) + "  " +
           Paint(colour, Describe(body)) + "\n";
}

std::string ReadableTrace::Add(const host::TraceRecord& record)
{
    if (brief_)
        return AddBrief(record);
    const host::TraceBody& body = record.body;
    // A request for another virtual key does not match: the held key is then flushed without a
    // character and the request gets a line of its own.
    if (const auto* character = std::get_if<host::CharLine>(&body); character && heldKey_) {
        const auto& key = std::get<host::KeyLine>(heldKey_->body);
        if (key.vk == character->vk) {
            std::string text = Line(heldKey_->t, "key", kBold, KeyText(key, character));
            heldKey_.reset();
            return text;
        }
    }

    std::string text = Flush();
    // The start-up call is printed at once, since it is not held to wait for a character.
    if (const auto* key = std::get_if<host::KeyLine>(&body); key && key->vk != 0x10000) {
        heldKey_ = record;
        return text;
    }
    // Failure outranks the colour of the kind, so a failed call is red rather than cyan.
    std::string_view colour = IsFailure(body) ? kRed : ColourOf(body);
    const char* kind = host::TraceKindName(body);
    return text + Line(record.t, kind, colour, Describe(body));
}

// Prints the held key as one that got no character request, and returns an empty text when none is
// held, so it can be called at any point.
std::string ReadableTrace::Flush()
{
    if (!heldKey_)
        return "";
    if (brief_) {
        const auto& key = std::get<host::KeyLine>(heldKey_->body);
        // An empty answer in the place of the missing one: the key's own flags as the event,
        // result 0 so that it does not read as rejected, and nothing written.
        host::CharLine none{key.vk, key.flags, 0, 0, std::nullopt, std::nullopt, std::nullopt};
        std::uint64_t t = heldKey_->t;
        heldKey_.reset();
        return Paint(kDim, Format("%7" PRIu64 " ms", t)) + "  " + BriefKeyText(key, none) + "\n";
    }
    std::string text =
        Line(heldKey_->t, "key", kBold, KeyText(std::get<host::KeyLine>(heldKey_->body), nullptr));
    heldKey_.reset();
    return text;
}

std::string ReadableTrace::CommandLine(std::string_view text)
{
    // Flushing first keeps a held key under the command that caused it, not under the next one.
    return Flush() + Paint(kDim, "── " + std::string(text)) + "\n";
}

std::string ReadableTrace::CommentLine(std::string_view text)
{
    return Flush() + Paint(kDim, std::string(text)) + "\n";
}

std::string ReadableTrace::TypedText(const std::vector<std::uint32_t>& characters)
{
    // The held key goes out first here too, so the summary comes after the last event.
    return Flush() + Paint(kBold, "typed: " + QuotedText(characters)) + "\n";
}

}  // namespace kbdsim
