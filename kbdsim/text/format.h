// printf-style formatting into a string, for the short fields of messages,
// traces and pictures.
#pragma once

#include <cstdio>
#include <string>

namespace kbdsim {

// At most 255 bytes: longer text is cut.
template <typename... Values>
std::string Format(const char* format, Values... values)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

}  // namespace kbdsim
