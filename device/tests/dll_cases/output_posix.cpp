#include <unistd.h>

#include "device/tests/dll_cases/output.h"

namespace dll_cases {

void WriteOut(const char* text, std::size_t size)
{
    while (size > 0) {
        ssize_t written = write(1, text, size);
        if (written <= 0)
            return;
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace dll_cases
