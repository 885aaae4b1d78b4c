// Names as the device DLLs pass them: wide (UTF-16) to the core library,
// narrow to QZlib. The emulation names its devices, keys, values, events and
// windows in ASCII (host/handheld.h), so a wide name is narrowed character by
// character.
#pragma once

#include <optional>
#include <string>

#include "host/coredll/system_types.h"

namespace coredll {

// The NUL-terminated wide name at `name`, narrowed; nullopt for a null
// pointer, which the calls take as "no name". Refused, naming the call and
// what the name is for ("the device's name"), when it has no NUL within
// kMaxPath characters or a character outside ASCII: a narrow name passed as a
// wide one shows so ("SP" reads as U+5053).
std::optional<std::string> ReadWideName(const char* call, const char* what, const WideChar* name);

// The same for a narrow name.
std::optional<std::string> ReadNarrowName(const char* call, const char* what, const char* name);

// Wide text as UTF-8, up to its NUL or `most` characters; a lone surrogate
// becomes U+FFFD.
std::string WideTextAsUtf8(const WideChar* text, std::uint32_t most);

}  // namespace coredll
