// A line of text built in a fixed buffer, for the loader's messages and for
// programs without a C library: no allocation, no formatting library. What
// does not fit is cut off.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pe {

class Text {
public:
    static constexpr std::size_t kCapacity = 240;

    Text& Add(const char* text);
    // A UTF-16 string of the system, as far as it is ASCII ('?' for the rest).
    Text& AddWide(const std::uint16_t* text);
    Text& AddHex(std::uint32_t value);  // 0x1f
    Text& AddDecimal(std::int32_t value);
    void Clear();

    const char* str() const { return buffer_; }
    std::size_t size() const { return length_; }
    bool operator==(const char* text) const;

private:
    Text& AddChar(char c);

    char buffer_[kCapacity + 1] = {};
    std::size_t length_ = 0;
};

}  // namespace pe
