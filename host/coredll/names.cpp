// Names read from the DLLs' memory.

#include "host/coredll/names.h"

#include <cstdio>

#include "host/coredll/refusals.h"

namespace coredll {
namespace {

// Turns the DLLs' strings into std::string in two ways. Names go through ReadName, which takes
// ASCII only and refuses the rest, using CodePoint to show the offending character; WideTextAsUtf8
// instead converts all it is given, joining surrogate pairs and encoding each code point with
// AddUtf8.
std::string CodePoint(std::uint32_t unit)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unit);
    return text;
}

template <typename Char>
std::optional<std::string> ReadName(const char* call, const char* what, const Char* name)
{
    if (name == nullptr)
        return std::nullopt;
    std::string narrow;
    // The bound is inclusive to leave room for the NUL: a name of exactly kMaxPath characters
    // passes, one longer is refused.
    for (std::uint32_t i = 0; i <= kMaxPath; ++i) {
        // Going through the unsigned type stops sign extension: where char is signed, byte 0xE9
        // would otherwise widen to 0xFFFFFFE9 and be reported so.
        auto unit = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(name[i]));
        if (unit == 0)
            return narrow;
        if (unit > 0x7F)
            Refuse(call, std::string(what) + " holds " + CodePoint(unit) + " at character " +
                             std::to_string(i) + ": the emulation's names are ASCII" +
                             (sizeof(Char) == 2 ? " (a narrow name passed as a wide one?)" : ""));
        narrow += static_cast<char>(unit);
    }
    Refuse(call,
           std::string(what) + " has no end within " + std::to_string(kMaxPath) + " characters");
}

// The lead byte carries the top bits and each following byte six more: U+20AC becomes E2 82 AC.
void AddUtf8(std::string& text, std::uint32_t point)
{
    if (point < 0x80) {
        text += static_cast<char>(point);
    } else if (point < 0x800) {
        text += static_cast<char>(0xC0 | point >> 6);
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        text += static_cast<char>(0xE0 | point >> 12);
        text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | point >> 18);
        text += static_cast<char>(0x80 | (point >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    }
}

bool IsHighSurrogate(std::uint32_t unit)
{
    return unit >= 0xD800 && unit < 0xDC00;
}

bool IsLowSurrogate(std::uint32_t unit)
{
    return unit >= 0xDC00 && unit < 0xE000;
}

}  // namespace

std::optional<std::string> ReadWideName(const char* call, const char* what, const WideChar* name)
{
    return ReadName(call, what, name);
}

std::optional<std::string> ReadNarrowName(const char* call, const char* what, const char* name)
{
    return ReadName(call, what, name);
}

std::string WideTextAsUtf8(const WideChar* text, std::uint32_t most)
{
    std::string utf8;
    // The count is tested before the read, so text that fills `most` characters needs no NUL.
    for (std::uint32_t i = 0; i < most && text[i] != 0; ++i) {
        std::uint32_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < most && IsLowSurrogate(text[i + 1])) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
            // low half is then skipped, or it would be taken for a lone one.
            AddUtf8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AddUtf8(utf8, 0xFFFD);
        } else {
            AddUtf8(utf8, unit);
        }
    }
    return utf8;
}

}  // namespace coredll
