/*
 * Turns a layout name or a path into a table of driver functions that can be called.
 * FindLayoutLibrary looks near the executable and gives back a path; LoadDriverLibrary opens such
 * a file, fills the six export slots and, only once they are all found, runs the optional entry
 * point. Both hand back an empty result on failure, with the reason in the error argument.
 */
#include "kbdsim/driver_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/keyboard_driver.h"

namespace kbdsim {

namespace {

template <typename Fn>
void FindExport(void* handle, const char* name, Fn& slot, std::string& missing)
{
    // A missing name is added to the list instead of ending the search, so one message can report
    // them all.
    slot = reinterpret_cast<Fn>(dlsym(handle, name));
    if (slot == nullptr)
        missing += std::string(missing.empty() ? "" : ", ") + name;
}

std::filesystem::path ExecutableDirectory()
{
    // The link names the running binary whatever the current directory is; if it cannot be read,
    // the search falls back to the current directory.
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(".") : self.parent_path();
}

}  // namespace

std::optional<DriverLibrary> LoadDriverLibrary(const std::string& path, std::string& error)
{
    // dlopen searches the library path for a bare name; the windowing
    // subsystem loads the file it is given, so a bare name means this directory.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes an unresolved function fail here rather than at its first call during a run.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Read once and kept, because dlerror clears its message when it is called.
        const char* why = dlerror();
        error = "cannot load the driver library " + path + ": " + (why ? why : "unknown error");
        return std::nullopt;
    }

    // Checked against the export names the interface lists, in that order.
    static_assert(std::size(kKeybdDriverExportNames) == 6);
    DriverLibrary library;
    library.path = path;
    std::string missing;
    FindExport(handle, kKeybdDriverExportNames[0], library.getInfo, missing);
    FindExport(handle, kKeybdDriverExportNames[1], library.setMode, missing);
    FindExport(handle, kKeybdDriverExportNames[2], library.initializeEx, missing);
    FindExport(handle, kKeybdDriverExportNames[3], library.powerHandler, missing);
    FindExport(handle, kKeybdDriverExportNames[4], library.initStates, missing);
    FindExport(handle, kKeybdDriverExportNames[5], library.vkeyToUnicode, missing);
    if (!missing.empty()) {
        error = "the driver library " + path + " lacks the export" +
                (missing.find(',') != std::string::npos ? "s " : " ") + missing;
        return std::nullopt;
    }

    // The loader calls the entry point when it attaches a library; a library
    // without one has nothing to do there.
    auto entry = reinterpret_cast<KeybdDriverEntryFn>(dlsym(handle, kKeybdDriverEntryName));
    if (entry != nullptr && entry(nullptr, 1, nullptr) == 0) {
        error = "the driver library " + path + " refused to load: " + kKeybdDriverEntryName +
                " returned 0";
        return std::nullopt;
    }
    // The handle is dropped without dlclose, so the code behind these function pointers stays
    // mapped.
    return library;
}

std::string FindLayoutLibrary(const std::string& layout, std::string& error)
{
    std::string file = "libkbd" + layout + ".so";
    std::filesystem::path here = ExecutableDirectory();
    // With the program in /usr/bin, latam is tried as /usr/bin/libkbdlatam.so, then as
    // /usr/lib/libkbdlatam.so.
    const std::filesystem::path candidates[] = {here / file, here / ".." / "lib" / file};
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code ignored;
        if (std::filesystem::exists(candidate, ignored))
            return candidate.lexically_normal().string();
    }
    error = "cannot find the " + layout + " driver library " + file + " (looked in " +
            here.string() + " and " + (here / ".." / "lib").lexically_normal().string() +
            "); give its path with --driver PATH";
    return "";
}

}  // namespace kbdsim
