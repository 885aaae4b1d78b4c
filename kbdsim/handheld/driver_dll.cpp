/*
 * Maps a PE driver DLL into this process and hands back its six exports ready to call.
 * LoadDriverDll works in a fixed order: check that register traps are available, set the refusal
 * handler, map and relocate, look up the exports, trap register accesses, then call the entry
 * point. A stage that fails ends the load with a message in `error`. A refusal raised through the
 * handler has no such way back and ends the process in EndOnRefusal.
 */
#include "kbdsim/handheld/driver_dll.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "host/coredll/exports.h"
#include "host/coredll/refusals.h"
#include "host/coredll/register_traps.h"
#include "peloader/loader.h"
#include "platform/keyboard_driver.h"

namespace kbdsim {
namespace {

// Bases away from the one the DLLs are linked for (0x10000000), so that
// their base relocations are applied as the system's loader applies them;
// the first that is free in this process is taken.
constexpr std::uintptr_t kLoadBases[] = {0x20000000, 0x28000000, 0x30000000, 0x38000000};

// _Exit runs no destructors or atexit handlers and need not flush streams, so stdout is flushed by
// hand first, or buffered trace lines could be lost.
[[noreturn]] void EndOnRefusal(const std::string& message)
{
    std::fflush(stdout);
    std::string line = "kbdsim: the driver DLL: " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(kDriverDllRefused);
}

std::uintptr_t ResolveImport(void*, const char* dll, const pe::ImportName& import)
{
    return coredll::FindExport(dll, import.name, import.ordinal);
}

bool LoadImage(const std::string& path, pe::Image& image, std::string& error)
{
    pe::Text why;
    // If 0x20000000 is taken, the error contains "cannot map" and 0x28000000 is tried next; when
    // all four are taken, the last error is the one reported.
    for (std::uintptr_t base : kLoadBases) {
        if (pe::Load(path.c_str(), base, pe::Resolver{ResolveImport, nullptr}, image, why))
            return true;
        // Only a base that is taken is worth another try.
        if (std::string(why.str()).find("cannot map") == std::string::npos)
            break;
    }
    error = why.str();
    return false;
}

}  // namespace

bool IsPeImage(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char magic[2] = {};
    return file.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

std::optional<DriverLibrary> LoadDriverDll(const std::string& path, std::string& error)
{
    if (!coredll::RegisterTrapsAvailable()) {
        error = "cannot load the driver DLL " + path +
                ": this kbdsim runs no ARM code (the arm preset's kbdsim, under qemu-arm, does)";
        return std::nullopt;
    }
    coredll::SetRefusalHandler(EndOnRefusal);
    pe::Image image;
    if (!LoadImage(path, image, error)) {
        error = "cannot load the driver DLL " + error;
        return std::nullopt;
    }

    DriverLibrary library;
    library.path = path;
    std::string missing = FindDriverExports(
        [&image](const char* name) { return pe::FindExport(image, name); }, library);
    if (!missing.empty()) {
        error = "the driver DLL " + path + " lacks " + MissingExports(missing);
        pe::Unload(image);
        return std::nullopt;
    }

    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so a bare file name is
    // kept whole.
    std::string name = path.substr(path.find_last_of('/') + 1);
    // Has to precede the entry point, which is DLL code and may already touch registers.
    if (!coredll::TrapRegisterAccesses(name, reinterpret_cast<std::uintptr_t>(image.base),
                                       image.size, error)) {
        error = "cannot run the driver DLL " + path + ": " + error;
        pe::Unload(image);
        return std::nullopt;
    }
    if (pe::CallEntry(image, pe::kProcessAttach) == 0) {
        error =
            "the driver DLL " + path + " refused to load: " + kKeybdDriverEntryName + " returned 0";
        return std::nullopt;
    }
    return library;
}

}  // namespace kbdsim
