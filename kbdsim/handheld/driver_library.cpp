#include "kbdsim/handheld/driver_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "kbdsim/handheld/driver_dll.h"
#include "platform/keyboard_driver.h"

// Where the installed tree keeps the libraries, seen from kbdsim's directory;
// the build tree keeps them in ../lib.
#ifndef KBDSIM_LIBRARY_DIR_FROM_BIN
#define KBDSIM_LIBRARY_DIR_FROM_BIN "../lib"
#endif

namespace kbdsim {

namespace {

std::filesystem::path ExecutableDirectory()
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(".") : self.parent_path();
}

}  // namespace

std::optional<DriverLibrary> LoadDriverLibrary(const std::string& path, std::string& error)
{
    if (IsPeImage(path))
        return LoadDriverDll(path, error);
    // dlopen searches the library path for a bare name; the windowing
    // subsystem loads the file it is given, so a bare name means this directory.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = "cannot load the driver library " + path + ": " + (why ? why : "unknown error");
        return std::nullopt;
    }

    DriverLibrary library;
    library.path = path;
    std::string missing =
        FindDriverExports([handle](const char* name) { return dlsym(handle, name); }, library);
    if (!missing.empty()) {
        error = "the driver library " + path + " lacks " + MissingExports(missing);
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
    return library;
}

std::string FindLayoutLibrary(const std::string& layout, std::string& error)
{
    std::string file = "libkbd" + layout + ".so";
    std::filesystem::path here = ExecutableDirectory();
    std::vector<std::filesystem::path> directories = {here, (here / "../lib").lexically_normal()};
    std::filesystem::path installed = (here / KBDSIM_LIBRARY_DIR_FROM_BIN).lexically_normal();
    if (installed != directories.back())
        directories.push_back(installed);

    std::string looked;
    for (const std::filesystem::path& directory : directories) {
        std::error_code ignored;
        if (std::filesystem::exists(directory / file, ignored))
            return (directory / file).lexically_normal().string();
        looked += (looked.empty() ? "" : " and ") + directory.string();
    }
    error = "cannot find the " + layout + " driver library " + file + " (looked in " + looked +
            "); give its path with --driver PATH";
    return "";
}

}  // namespace kbdsim
