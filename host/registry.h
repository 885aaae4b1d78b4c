// The registry: keys by root and path, each holding named values, 32-bit or
// binary. Paths and names are compared without case and without a leading
// backslash, as on the handheld.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace host {

class Registry {
public:
    // ---------------------------------------------------------------- controls
    void SetDword(platform::RegistryRoot root, const std::string& path, const std::string& name,
                  std::uint32_t value);
    void SetBinary(platform::RegistryRoot root, const std::string& path, const std::string& name,
                   const std::vector<std::uint8_t>& data);
    void DeleteValue(platform::RegistryRoot root, const std::string& path, const std::string& name);
    void DeleteKey(platform::RegistryRoot root, const std::string& path);
    // How many registry keys have been opened since the last reset.
    std::uint32_t OpenCount();
    // A value's data, or nothing when its key or the value is missing.
    std::optional<std::vector<std::uint8_t>> Data(platform::RegistryRoot root,
                                                  const std::string& path, const std::string& name);

    // ---------------------------------------------------------------- requests, under the lock
    std::int32_t OpenLocked(platform::RegistryRoot root, const char* path, platform::Handle* key);
    // Copies at most *size bytes of the value's data; *size receives its length.
    std::int32_t QueryLocked(platform::Handle key, const char* name, std::uint32_t* type,
                             void* data, std::uint32_t* size) const;
    std::int32_t CloseLocked(platform::Handle key);

    // Every value and the count of opens forgotten; keys the driver holds
    // stay open.
    void ResetLocked();

private:
    using Path = std::pair<platform::RegistryRoot, std::string>;  // folded
    struct Value {
        std::uint32_t type;  // 4: a 32-bit value, 3: binary
        std::vector<std::uint8_t> data;
    };
    struct OpenKey {
        Path path;
    };

    void SetLocked(platform::RegistryRoot root, const std::string& path, const std::string& name,
                   Value value);

    std::map<Path, std::map<std::string, Value>> keys_;
    std::set<OpenKey*> openKeys_;
    std::uint32_t opens_ = 0;
};

}  // namespace host
