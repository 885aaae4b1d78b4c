// Where the cases' report goes: standard output, through the C library
// (output_posix.cpp) or straight to the kernel (freestanding/runtime.cpp).
#pragma once

#include <cstddef>

namespace dll_cases {

void WriteOut(const char* text, std::size_t size);

}  // namespace dll_cases
