// The registry: keys opened under the current user or the local machine,
// values queried, keys closed, over the platform functions of the emulation
// (host/platform_services.cpp).

#include <string>

#include "host/coredll/calls.h"
#include "host/coredll/handles.h"
#include "host/coredll/names.h"
#include "host/coredll/refusals.h"
#include "platform/platform.h"

namespace coredll::system {
namespace {

// Only the two predefined key values map to a root; any other value, a key that RegOpenKeyExW
// itself handed out included, ends in Refuse. No return follows that call, so this relies on
// Refuse not coming back.
platform::RegistryRoot RootOf(Handle key)
{
    auto value = reinterpret_cast<std::uintptr_t>(key);
    if (value == kHkeyCurrentUser)
        return platform::RegistryRoot::CurrentUser;
    if (value == kHkeyLocalMachine)
        return platform::RegistryRoot::LocalMachine;
    Refuse("RegOpenKeyExW",
           "key " + HexWord(value) +
               ": paths are opened under HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE here, not under "
               "another key");
}

}  // namespace

// The system takes no options, and ignores the access it is asked for.
std::int32_t CORE_SYSTEM_API RegOpenKeyExW(Handle key, const WideChar* subKey, Word options,
                                           Word access, Handle* opened)
{
    platform::RegistryRoot root = RootOf(key);
    std::optional<std::string> path = ReadWideName("RegOpenKeyExW", "the key's path", subKey);
    if (!path)
        Refuse("RegOpenKeyExW", "no path: reopening a predefined key is not emulated");
    if (options != 0)
        Refuse("RegOpenKeyExW", "options " + HexWord(options) + ": the system takes none (0)");
    if (opened == nullptr)
        Refuse("RegOpenKeyExW", "no place for the opened key");
    // The platform writes to a local first, so a failed open leaves the caller's *opened as it
    // was.
    Handle found = nullptr;
    std::int32_t status = platform::OpenRegistryKey(root, path->c_str(), options, access, &found);
    // Recording the key as a RegistryKey pairs with the CheckHandle calls in RegQueryValueExW and
    // RegCloseKey, which ask for that kind.
    if (status == platform::kRegistryOk) {
        IssueHandle(found, HandleKind::RegistryKey);
        *opened = found;
    }
    return status;
}

std::int32_t CORE_SYSTEM_API RegQueryValueExW(Handle key, const WideChar* name, Word* reserved,
                                              Word* type, std::uint8_t* data, Word* size)
{
    CheckHandle("RegQueryValueExW", key, HandleKind::RegistryKey);
    std::optional<std::string> value = ReadWideName("RegQueryValueExW", "the value's name", name);
    // The name is dereferenced below, so a missing one has to stop here.
    if (!value)
        Refuse("RegQueryValueExW", "no name: the key's default value is not emulated");
    if (reserved != nullptr)
        Refuse("RegQueryValueExW", "the reserved pointer is not NULL");
    // Only a buffer of unknown length is refused: a null data goes on to the platform with or
    // without a size, and type may be null too.
    if (data != nullptr && size == nullptr)
        Refuse("RegQueryValueExW", "a data buffer without its size");
    return platform::QueryRegistryValue(key, value->c_str(), type, data, size);
}

std::int32_t CORE_SYSTEM_API RegCloseKey(Handle key)
{
    CheckHandle("RegCloseKey", key, HandleKind::RegistryKey);
    std::int32_t status = platform::CloseRegistryKey(key);
    // The handle is withdrawn only once the platform has closed the key; after a failed close it
    // stays issued, so the caller can still use it or try again.
    if (status == platform::kRegistryOk)
        WithdrawHandle(key);
    return status;
}

}  // namespace coredll::system
