/*
 * Translates virtual-key numbers into names and back, and gives the labels of keycaps. Letters,
 * digits, numeric-pad and function keys are named by rule, the others from a table, and a number
 * in neither is written in hex. The way back has no data of its own: it makes the name of one
 * number after another and compares, so the two directions cannot drift apart. Cap labels come
 * from the table alone, so a key named by rule has none here.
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
// without characters, named by what it is for.
struct NamedKey {
    std::uint32_t vk;
    const char* name;
    // Empty when the key's role gives no label. The left and right Shift keys both say "Shift",
    // while VK_SHIFT itself has none, so a label does not lead back to one key.
    const char* cap;
};
// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {0x01, "VK_LBUTTON", ""},      {0x02, "VK_RBUTTON", ""},       {0x03, "VK_CANCEL", ""},
    {0x04, "VK_MBUTTON", ""},      {0x08, "VK_BACK", "Backspace"}, {0x09, "VK_TAB", "Tab"},
    {0x0C, "VK_CLEAR", ""},        {0x0D, "VK_RETURN", "Enter"},   {0x10, "VK_SHIFT", ""},
    {0x11, "VK_CONTROL", ""},      {0x12, "VK_MENU", ""},          {0x13, "VK_PAUSE", ""},
    {0x14, "VK_CAPITAL", ""},      {0x15, "VK_KANA", ""},          {0x17, "VK_JUNJA", ""},
    {0x18, "VK_FINAL", ""},        {0x19, "VK_KANJI", ""},         {0x1B, "VK_ESCAPE", "Esc"},
    {0x1C, "VK_CONVERT", ""},      {0x1D, "VK_NONCONVERT", ""},    {0x1E, "VK_ACCEPT", ""},
    {0x1F, "VK_MODECHANGE", ""},   {0x20, "VK_SPACE", "Space"},    {0x21, "VK_PRIOR", ""},
    {0x22, "VK_NEXT", ""},         {0x23, "VK_END", ""},           {0x24, "VK_HOME", ""},
    {0x25, "VK_LEFT", "←"},        {0x26, "VK_UP", "↑"},           {0x27, "VK_RIGHT", "→"},
    {0x28, "VK_DOWN", "↓"},        {0x29, "VK_SELECT", ""},        {0x2A, "VK_PRINT", ""},
    {0x2B, "VK_EXECUTE", ""},      {0x2C, "VK_SNAPSHOT", ""},      {0x2D, "VK_INSERT", ""},
    {0x2E, "VK_DELETE", "Delete"}, {0x2F, "VK_HELP", ""},          {0x5B, "VK_LWIN", "Win"},
    {0x5C, "VK_RWIN", "Win"},      {0x5D, "VK_APPS", ""},          {0x5F, "VK_SLEEP", ""},
    {0x6A, "VK_MULTIPLY", ""},     {0x6B, "VK_ADD", ""},           {0x6C, "VK_SEPARATOR", ""},
    {0x6D, "VK_SUBTRACT", ""},     {0x6E, "VK_DECIMAL", ""},       {0x6F, "VK_DIVIDE", ""},
    {0x90, "VK_NUMLOCK", ""},      {0x91, "VK_SCROLL", ""},        {0xA0, "VK_LSHIFT", "Shift"},
    {0xA1, "VK_RSHIFT", "Shift"},  {0xA2, "VK_LCONTROL", "Ctrl"},  {0xA3, "VK_RCONTROL", "Ctrl"},
    {0xA4, "VK_LMENU", "Alt"},     {0xA5, "VK_RMENU", "Alt"},      {0xBA, "VK_OEM_1", ""},
    {0xBB, "VK_OEM_PLUS", ""},     {0xBC, "VK_OEM_COMMA", ""},     {0xBD, "VK_OEM_MINUS", ""},
    {0xBE, "VK_OEM_PERIOD", ""},   {0xBF, "VK_OEM_2", ""},         {0xC0, "VK_OEM_3", ""},
    {0xDB, "VK_OEM_4", ""},        {0xDC, "VK_OEM_5", ""},         {0xDD, "VK_OEM_6", ""},
    {0xDE, "VK_OEM_7", ""},        {0xDF, "VK_OEM_8", "utility"},  {0xE2, "VK_OEM_102", ""},
    {0xE5, "VK_PROCESSKEY", ""},   {0xF6, "VK_ATTN", ""},          {0xF7, "VK_CRSEL", ""},
    {0xF8, "VK_EXSEL", ""},        {0xF9, "VK_EREOF", ""},         {0xFA, "VK_PLAY", ""},
    {0xFB, "VK_ZOOM", ""},         {0xFC, "VK_NONAME", ""},        {0xFD, "VK_PA1", ""},
    {0xFE, "VK_OEM_CLEAR", ""},
};
// clang-format on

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
    // Digits and capital letters have their ASCII codes as virtual-key numbers, so 0x41 is VK_A.
    // The codes of small letters belong to other keys: 0x61 is VK_NUMPAD1.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return "VK_" + std::string(1, static_cast<char>(vk));
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return "VK_NUMPAD" + std::to_string(vk - VK_NUMPAD0);
    // F1 to F24 are numbered in a row from 0x70 to 0x87; 0x73 gives 0x73 - 0x70 + 1, so VK_F4.
    constexpr std::uint32_t kF24 = VK_F1 + 23;
    if (vk >= VK_F1 && vk <= kF24)
        return "VK_F" + std::to_string(vk - VK_F1 + 1);
    if (const NamedKey* key = Find(vk))
        return key->name;
    // The blank after VK keeps this text apart from real names: it lacks the prefix "vk_", so
    // VirtualKeyByName cannot match it.
    return Format("VK 0x%02" PRIX32, vk);
}

std::optional<std::uint32_t> VirtualKeyByName(std::string_view name)
{
    constexpr std::string_view kPrefix = "vk_";
    std::string lower = Lower(name);
    if (!lower.starts_with(kPrefix))
        return std::nullopt;
    constexpr std::uint32_t kVirtualKeys = 256;
    // Virtual keys fit in a byte, and 0 is not one of them. Both sides are in lower case, so
    // "Vk_F4" meets "vk_f4" at 0x73.
    for (std::uint32_t vk = 1; vk < kVirtualKeys; ++vk)
        if (Lower(VirtualKeyName(vk)) == lower)
            return vk;
    return std::nullopt;
}

std::string_view KeyCapLabel(std::uint32_t vk)
{
    const NamedKey* key = Find(vk);
    // The view points into the static table or at a literal, so callers may keep it.
    return key != nullptr ? key->cap : "";
}

}  // namespace kbdsim
