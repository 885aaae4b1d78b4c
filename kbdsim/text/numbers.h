// Numbers as scenarios write them: decimal, or 0x hexadecimal, with a
// leading minus where a value is signed, taken as 32-bit words.
#pragma once

#include <cstdint>
#include <string_view>

namespace kbdsim {

struct Number {
    enum class Status { Ok, NotANumber, TooBig };
    Status status = Status::NotANumber;
    bool negative = false;
    std::uint64_t magnitude = 0;  // at most 0xFFFFFFFF, or 0x80000000 when negative
};

Number ParseNumber(std::string_view text);

}  // namespace kbdsim
