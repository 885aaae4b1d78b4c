// The wide form of a name the driver gives in its own narrow characters.
//
// The driver names its devices, registry keys and values, event and windows
// in ASCII; the system takes only wide strings. A name is widened into a
// buffer on the caller's stack, character by character: nothing is
// allocated, and no code page is consulted since every name is ASCII.
#pragma once

#include "device/system.h"

namespace device {

// The system's wide characters are UTF-16 code units. A compiler whose
// wchar_t is wider (GCC for ARM Linux, without -fshort-wchar) would hand the
// system a name whose second unit is 0: every name its first character only.
static_assert(sizeof(wchar_t) == 2, "the system's wide characters are 16 bits: -fshort-wchar");

struct WideName {
    // The widened name, or null when the driver passed none (a null name
    // means "none" to the system calls as well).
    const wchar_t* text = nullptr;
    // False when the name is too long for the buffer or not ASCII; the call
    // then fails with ERROR_INVALID_PARAMETER instead of using a wrong name.
    bool valid = true;
    // Long enough for any registry path the system accepts.
    wchar_t buffer[MAX_PATH];

    explicit WideName(const char* name)
    {
        if (name == nullptr)
            return;
        for (unsigned i = 0;; ++i) {
            unsigned char c = static_cast<unsigned char>(name[i]);
            if (i == MAX_PATH || c > 0x7F) {
                valid = false;
                return;
            }
            buffer[i] = static_cast<wchar_t>(c);
            if (c == 0)
                break;
        }
        text = buffer;
    }
};

}  // namespace device
