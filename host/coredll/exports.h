// What the emulated core library and QZlib export, for a loader that binds a
// DLL's imports: each function by its library, and by name or by ordinal.
#pragma once

#include <cstdint>
#include <span>

namespace coredll {

struct Export {
    const char* library;     // "coredll.dll" or "QZlib.dll"
    const char* name;        // its name
    std::uint16_t ordinal;   // the ordinal the DLLs import it by, 0 for one imported by name
    std::uintptr_t address;  // the function
};

// Every function, in the order of the system's .def files.
std::span<const Export> Exports();

// The function a DLL imports from `library` (compared without case, as the
// system's loader does) by `name`, or by `ordinal` when name is null; 0 when
// there is none.
std::uintptr_t FindExport(const char* library, const char* name, std::uint16_t ordinal);

}  // namespace coredll
