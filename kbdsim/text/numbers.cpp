/*
 * Reads a decimal or 0x number by taking off the sign, then the prefix, then adding one digit at a
 * time.
 */
#include "kbdsim/text/numbers.h"

namespace kbdsim {
namespace {

// The value of a digit in the base, or -1 when it is none.
int DigitValue(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

Number ParseNumber(std::string_view text)
{
    Number number;
    if (!text.empty() && text[0] == '-') {
        number.negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    // A digit must follow the prefix: a bare 0x is read as decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return number;
    std::uint64_t value = 0;
    bool tooBig = false;
    for (char c : text) {
        int digit = DigitValue(c, base);
        if (digit < 0)
            return number;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // The loop goes on after an overflow, so 99999999999x is still reported as not a number
        // rather than too big.
        if (value > 0xFFFFFFFFull) {
            tooBig = true;
            value = 0xFFFFFFFFull + 1;  // stays above the limit without overflowing
        }
    }
    number.magnitude = value;
    // The lowest signed 32-bit value is -0x80000000, so a minus sign lowers the limit.
    std::uint64_t limit = number.negative ? 0x80000000ull : 0xFFFFFFFFull;
    number.status = tooBig || value > limit ? Number::Status::TooBig : Number::Status::Ok;
    return number;
}

}  // namespace kbdsim
