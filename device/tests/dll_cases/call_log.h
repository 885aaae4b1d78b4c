// The calls the DLL made into the stand-ins, one line each, as the cases
// compare them: "CreateFileW(SPI1:, 0xc0000000, 3, 0x0, 3, 0x80000000, 0x0)".
#pragma once

#include <cstddef>

#include "peloader/text.h"

namespace dll_cases {

class CallLog {
public:
    static constexpr std::size_t kCapacity = 32;

    // A fresh line to write the call into; the last one again when full.
    pe::Text& Add();
    void Clear() { count_ = 0; }
    std::size_t size() const { return count_; }
    const pe::Text& operator[](std::size_t i) const { return lines_[i]; }

private:
    pe::Text lines_[kCapacity];
    std::size_t count_ = 0;
};

// Every call of the stand-ins lands here.
CallLog& Calls();

}  // namespace dll_cases
