#include "peloader/text.h"

namespace pe {

Text& Text::AddChar(char c)
{
    if (length_ < kCapacity) {
        buffer_[length_++] = c;
        buffer_[length_] = '\0';
    }
    return *this;
}

Text& Text::Add(const char* text)
{
    if (text == nullptr)
        return Add("(null)");
    while (*text != '\0')
        AddChar(*text++);
    return *this;
}

Text& Text::AddWide(const std::uint16_t* text)
{
    if (text == nullptr)
        return Add("(null)");
    for (; *text != 0; ++text)
        AddChar(*text < 0x80 ? static_cast<char>(*text) : '?');
    return *this;
}

Text& Text::AddHex(std::uint32_t value)
{
    Add("0x");
    bool started = false;
    for (int shift = 28; shift >= 0; shift -= 4) {
        unsigned digit = (value >> shift) & 0xF;
        if (digit != 0 || started || shift == 0) {
            AddChar("0123456789abcdef"[digit]);
            started = true;
        }
    }
    return *this;
}

Text& Text::AddDecimal(std::int32_t value)
{
    // Digits by repeated subtraction of powers of ten: a program without a
    // C library has no division helper to call.
    static constexpr std::uint32_t kPowers[] = {1000000000, 100000000, 10000000, 1000000, 100000,
                                                10000,      1000,      100,      10,      1};
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    if (value < 0)
        AddChar('-');
    bool started = false;
    for (std::uint32_t power : kPowers) {
        char digit = '0';
        while (magnitude >= power) {
            magnitude -= power;
            ++digit;
        }
        if (digit != '0' || started || power == 1) {
            AddChar(digit);
            started = true;
        }
    }
    return *this;
}

void Text::Clear()
{
    length_ = 0;
    buffer_[0] = '\0';
}

bool Text::operator==(const char* text) const
{
    std::size_t i = 0;
    for (; text[i] != '\0'; ++i) {
        if (i >= length_ || buffer_[i] != text[i])
            return false;
    }
    return i == length_;
}

}  // namespace pe
