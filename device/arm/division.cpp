// Integer division for the handheld's ARM core, which has no divide
// instruction: the helpers the compiler calls for / and %, by the ARM EABI's
// names, made from shifts and subtractions. A zero divisor answers 0, as
// quotient and as remainder: there is no signal to raise on the handheld.
// The most negative number divided by -1 wraps to itself.

#include <cstdint>

namespace {

struct Division {
    std::uint32_t quotient;
    std::uint32_t remainder;
};

// One quotient bit per step, from the top: the remainder takes the next
// dividend bit and gives up the divisor where it can.
Division DivideUnsigned(std::uint32_t dividend, std::uint32_t divisor)
{
    if (divisor == 0)
        return {0, 0};
    std::uint32_t quotient = 0;
    std::uint32_t remainder = 0;
    for (int bit = 31; bit >= 0; --bit) {
        // The bit shifted out of the remainder makes it larger than any
        // divisor.
        std::uint32_t carry = remainder >> 31;
        remainder = remainder << 1 | ((dividend >> bit) & 1);
        if (carry != 0 || remainder >= divisor) {
            remainder -= divisor;
            quotient |= std::uint32_t{1} << bit;
        }
    }
    return {quotient, remainder};
}

// Truncating towards zero; the remainder takes the dividend's sign.
Division DivideSigned(std::int32_t dividend, std::int32_t divisor)
{
    std::uint32_t magnitude = dividend < 0 ? 0u - static_cast<std::uint32_t>(dividend)
                                           : static_cast<std::uint32_t>(dividend);
    std::uint32_t by = divisor < 0 ? 0u - static_cast<std::uint32_t>(divisor)
                                   : static_cast<std::uint32_t>(divisor);
    Division d = DivideUnsigned(magnitude, by);
    if ((dividend < 0) != (divisor < 0))
        d.quotient = 0u - d.quotient;
    if (dividend < 0)
        d.remainder = 0u - d.remainder;
    return d;
}

// The divmod helpers answer the quotient in r0 and the remainder in r1: a
// 64-bit result, low word first.
std::uint64_t InRegisterPair(Division d)
{
    return std::uint64_t{d.remainder} << 32 | d.quotient;
}

}  // namespace

extern "C" {

std::uint32_t __aeabi_uidiv(std::uint32_t dividend, std::uint32_t divisor)
{
    return DivideUnsigned(dividend, divisor).quotient;
}

std::int32_t __aeabi_idiv(std::int32_t dividend, std::int32_t divisor)
{
    return static_cast<std::int32_t>(DivideSigned(dividend, divisor).quotient);
}

std::uint64_t __aeabi_uidivmod(std::uint32_t dividend, std::uint32_t divisor)
{
    return InRegisterPair(DivideUnsigned(dividend, divisor));
}

std::uint64_t __aeabi_idivmod(std::int32_t dividend, std::int32_t divisor)
{
    return InRegisterPair(DivideSigned(dividend, divisor));
}

}  // extern "C"
