// An object that calls what the driver's objects must not: strlen, neither a
// platform function nor a run-time helper. The helper check must name it.
#include <cstddef>
#include <cstring>

std::size_t StrayLength(const char* text)
{
    return std::strlen(text);
}
