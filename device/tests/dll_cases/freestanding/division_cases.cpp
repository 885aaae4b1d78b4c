#include "device/tests/dll_cases/freestanding/division_cases.h"

#include <cstdint>

extern "C" {
std::uint32_t __aeabi_uidiv(std::uint32_t dividend, std::uint32_t divisor);
std::int32_t __aeabi_idiv(std::int32_t dividend, std::int32_t divisor);
std::uint64_t __aeabi_uidivmod(std::uint32_t dividend, std::uint32_t divisor);
std::uint64_t __aeabi_idivmod(std::int32_t dividend, std::int32_t divisor);
}

namespace dll_cases {
namespace {

struct Signed {
    std::int32_t dividend, divisor, quotient, remainder;
};
struct Unsigned {
    std::uint32_t dividend, divisor, quotient, remainder;
};

// clang-format off
constexpr Signed kSigned[] = {
    {        1000,   20,          50,  0},
    {           7,    2,           3,  1},
    {          -7,    2,          -3, -1},
    {           7,   -2,          -3,  1},
    {          -7,   -2,           3, -1},
    {-2147483647 - 1, -1, -2147483647 - 1, 0},  // wraps
    {          42,    0,           0,  0},      // no signal
};
constexpr Unsigned kUnsigned[] = {
    {0xFFFFFFFF,          1, 0xFFFFFFFF,          0},
    {0xFFFFFFFF, 0x80000001,          1, 0x7FFFFFFE},
    {0x80000000, 0xFFFFFFFF,          0, 0x80000000},
    {        10,          3,          3,          1},
    {        42,          0,          0,          0},   // no signal
};
// clang-format on

}  // namespace

void DivisionCases(Report& report)
{
    report.Begin("the DLLs' division helpers", "signed division and remainder");
    for (const Signed& c : kSigned) {
        std::uint64_t both = __aeabi_idivmod(c.dividend, c.divisor);
        report.ExpectEqual(static_cast<std::uint32_t>(__aeabi_idiv(c.dividend, c.divisor)),
                           static_cast<std::uint32_t>(c.quotient), "a quotient");
        report.ExpectEqual(static_cast<std::uint32_t>(both), static_cast<std::uint32_t>(c.quotient),
                           "a divmod quotient");
        report.ExpectEqual(static_cast<std::uint32_t>(both >> 32),
                           static_cast<std::uint32_t>(c.remainder), "a remainder");
    }
    report.End();
    report.Begin("the DLLs' division helpers", "unsigned division and remainder");
    for (const Unsigned& c : kUnsigned) {
        std::uint64_t both = __aeabi_uidivmod(c.dividend, c.divisor);
        report.ExpectEqual(__aeabi_uidiv(c.dividend, c.divisor), c.quotient, "a quotient");
        report.ExpectEqual(static_cast<std::uint32_t>(both), c.quotient, "a divmod quotient");
        report.ExpectEqual(static_cast<std::uint32_t>(both >> 32), c.remainder, "a remainder");
    }
    report.End();
}

}  // namespace dll_cases
