/*
 * Turns virtual-key numbers into the platform's names and keycap labels, and names back into
 * numbers. Letters, digits, numeric-pad and function keys are named by rule, other known keys from
 * one constant table, and the rest by their number in hex. The way back has no table of its own:
 * it runs the forward naming over the key numbers and compares, so the two directions cannot drift
 * apart. Labels come from the table alone.
 */
#include "kbdsim/language/virtual_keys.h"

#include <cinttypes>

#include "kbdsim/text/format.h"
#include "kbdsim/text/words.h"
#include "platform/virtual_keys.h"

namespace kbdsim {

namespace {

// The platform's virtual-key names, except letters, digits, function and
// numeric-pad keys, which are named by rule; and the cap label of a key
// without characters, named by what it is for. Each name is the spelling of
// the platform's constant (platform/virtual_keys.h).
struct NamedKey {
    std::uint32_t vk;
    const char* name;
    const char* cap;
};
// clang-format off
#define NAMED(vk, cap) NamedKey{(vk), #vk, (cap)}
// The macro's # takes its argument before expansion, so the row for VK_TAB holds the text "VK_TAB"
// beside the key's number. An empty cap means the key has no label.
constexpr NamedKey kNamedKeys[] = {
    NAMED(VK_LBUTTON, ""),       NAMED(VK_RBUTTON, ""),       NAMED(VK_CANCEL, ""),
    NAMED(VK_MBUTTON, ""),       NAMED(VK_BACK, "Backspace"), NAMED(VK_TAB, "Tab"),
    NAMED(VK_CLEAR, ""),         NAMED(VK_RETURN, "Enter"),   NAMED(VK_SHIFT, ""),
    NAMED(VK_CONTROL, ""),       NAMED(VK_MENU, ""),          NAMED(VK_PAUSE, ""),
    NAMED(VK_CAPITAL, ""),       NAMED(VK_KANA, ""),          NAMED(VK_JUNJA, ""),
    NAMED(VK_FINAL, ""),         NAMED(VK_KANJI, ""),         NAMED(VK_ESCAPE, "Esc"),
    NAMED(VK_CONVERT, ""),       NAMED(VK_NONCONVERT, ""),    NAMED(VK_ACCEPT, ""),
    NAMED(VK_MODECHANGE, ""),    NAMED(VK_SPACE, "Space"),    NAMED(VK_PRIOR, ""),
    NAMED(VK_NEXT, ""),          NAMED(VK_END, ""),           NAMED(VK_HOME, ""),
    NAMED(VK_LEFT, "←"),         NAMED(VK_UP, "↑"),           NAMED(VK_RIGHT, "→"),
    NAMED(VK_DOWN, "↓"),         NAMED(VK_SELECT, ""),        NAMED(VK_PRINT, ""),
    NAMED(VK_EXECUTE, ""),       NAMED(VK_SNAPSHOT, ""),      NAMED(VK_INSERT, ""),
    NAMED(VK_DELETE, "Delete"),  NAMED(VK_HELP, ""),          NAMED(VK_LWIN, "Win"),
    NAMED(VK_RWIN, "Win"),       NAMED(VK_APPS, ""),          NAMED(VK_SLEEP, ""),
    NAMED(VK_MULTIPLY, ""),      NAMED(VK_ADD, ""),           NAMED(VK_SEPARATOR, ""),
    NAMED(VK_SUBTRACT, ""),      NAMED(VK_DECIMAL, ""),       NAMED(VK_DIVIDE, ""),
    NAMED(VK_NUMLOCK, ""),       NAMED(VK_SCROLL, ""),        NAMED(VK_LSHIFT, "Shift"),
    NAMED(VK_RSHIFT, "Shift"),   NAMED(VK_LCONTROL, "Ctrl"),  NAMED(VK_RCONTROL, "Ctrl"),
    NAMED(VK_LMENU, "Alt"),      NAMED(VK_RMENU, "Alt"),      NAMED(VK_OEM_1, ""),
    NAMED(VK_OEM_PLUS, ""),      NAMED(VK_OEM_COMMA, ""),     NAMED(VK_OEM_MINUS, ""),
    NAMED(VK_OEM_PERIOD, ""),    NAMED(VK_OEM_2, ""),         NAMED(VK_OEM_3, ""),
    NAMED(VK_OEM_4, ""),         NAMED(VK_OEM_5, ""),         NAMED(VK_OEM_6, ""),
    NAMED(VK_OEM_7, ""),         NAMED(VK_OEM_8, "utility"),  NAMED(VK_OEM_102, ""),
    NAMED(VK_PROCESSKEY, ""),    NAMED(VK_ATTN, ""),          NAMED(VK_CRSEL, ""),
    NAMED(VK_EXSEL, ""),         NAMED(VK_EREOF, ""),         NAMED(VK_PLAY, ""),
    NAMED(VK_ZOOM, ""),          NAMED(VK_NONAME, ""),        NAMED(VK_PA1, ""),
    NAMED(VK_OEM_CLEAR, ""),
};
// clang-format on
#undef NAMED

// A linear search, where the first row with the number wins. The pointer goes into the constant
// table, so it stays valid for the whole run.
const NamedKey* Find(std::uint32_t vk)
{
    for (const NamedKey& key : kNamedKeys)
        if (key.vk == vk)
            return &key;
    return nullptr;
}

}  // namespace

std::string VirtualKeyName(std::uint32_t vk)
{
    // The virtual keys of digits and capital letters equal their ASCII codes, so 0x41 gives
    // "VK_A".
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return "VK_" + std::string(1, static_cast<char>(vk));
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return "VK_NUMPAD" + std::to_string(vk - VK_NUMPAD0);
    if (vk >= VK_F1 && vk <= VK_F24)
        return "VK_F" + std::to_string(vk - VK_F1 + 1);
    if (const NamedKey* key = Find(vk))
        return key->name;
    // At least two digits: 7 gives "VK 0x07". With a space where the names have an underscore,
    // this form fails the prefix test in VirtualKeyByName.
    return Format("VK 0x%02" PRIX32, vk);
}

std::optional<std::uint32_t> VirtualKeyByName(std::string_view name)
{
    constexpr std::string_view kPrefix = "vk_";
    std::string lower = Lower(name);
    if (!lower.starts_with(kPrefix))
        return std::nullopt;
    constexpr std::uint32_t kVirtualKeys = 256;
    // Number 0 is left out because it is no virtual key. "vk_f12" matches at 0x7B, which is VK_F1
    // (0x70) plus 11.
    for (std::uint32_t vk = 1; vk < kVirtualKeys; ++vk)
        if (Lower(VirtualKeyName(vk)) == lower)
            return vk;
    return std::nullopt;
}

std::string_view KeyCapLabel(std::uint32_t vk)
{
    const NamedKey* key = Find(vk);
    // A key outside the table, such as a letter, gives the same empty label as a row with an empty
    // cap.
    return key != nullptr ? key->cap : "";
}

}  // namespace kbdsim
