// The platform services that are not about time: the last-error code,
// devices, the registry, the display, windows, remote access and the
// one-character conversion. Each behaves as the driver expects of the
// handheld's own.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/emulation.h"
#include "host/faults.h"
#include "host/handheld.h"
#include "host/host.h"
#include "host/scheduler.h"
#include "platform/platform.h"

namespace host {
namespace {

struct Device {
    detail::DeviceKind kind;
};

struct RegistryValue {
    std::uint32_t type;  // 4: a 32-bit value, 3: binary
    std::vector<std::uint8_t> data;
};
using RegistryPath = std::pair<platform::RegistryRoot, std::string>;

struct RegistryKey {
    RegistryPath path;
};

struct Services {
    std::set<Device*> devices;
    std::map<RegistryPath, std::map<std::string, RegistryValue>> registry;
    std::set<RegistryKey*> openKeys;
    std::uint32_t registryOpens = 0;
};

Services& Svc()
{
    static Services* services = new Services;
    return *services;
}

// Registry paths and names are compared without case and without a leading
// backslash, as on the handheld.
std::string Fold(const std::string& text)
{
    std::string folded;
    for (char c : text)
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!folded.empty() && folded.front() == '\\')
        folded.erase(0, 1);
    return folded;
}

// A display context stands for the whole display; there is only one.
int displayContext;

constexpr std::int32_t kRegistryNotFound = 2;
constexpr std::int32_t kRegistryMoreData = 234;
constexpr std::int32_t kRegistryInvalid = 87;

}  // namespace

namespace detail {

void ResetServicesLocked()
{
    Services& s = Svc();
    s.registry.clear();
    s.registryOpens = 0;
}

}  // namespace detail

void ResetEmulation()
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    detail::ResetDevicesLocked();
    detail::ResetServicesLocked();
    detail::ResetRegistersLocked();
    FaultsLocked() = Faults{};
    ResetClockLocked();
    DiscardTraceLocked();
}

void RegistrySetBinary(platform::RegistryRoot root, const std::string& path,
                       const std::string& name, const std::vector<std::uint8_t>& data)
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    Svc().registry[{root, Fold(path)}][Fold(name)] = RegistryValue{3, data};
}

void RegistrySetDword(platform::RegistryRoot root, const std::string& path, const std::string& name,
                      std::uint32_t value)
{
    std::vector<std::uint8_t> data(4);
    std::memcpy(data.data(), &value, 4);
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    Svc().registry[{root, Fold(path)}][Fold(name)] = RegistryValue{4, data};
}

void RegistryDeleteValue(platform::RegistryRoot root, const std::string& path,
                         const std::string& name)
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    auto key = Svc().registry.find({root, Fold(path)});
    if (key != Svc().registry.end())
        key->second.erase(Fold(name));
}

void RegistryDeleteKey(platform::RegistryRoot root, const std::string& path)
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    Svc().registry.erase({root, Fold(path)});
}

std::uint32_t RegistryOpenCount()
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    return Svc().registryOpens;
}

}  // namespace host

namespace platform {

using host::detail::EmulationLock;

// ---------------------------------------------------------------- devices

Handle OpenDevice(const char* name, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    if (!name)
        return kInvalidHandle;
    host::detail::DeviceKind kind;
    if (std::strcmp(name, host::handheld::kSpiDeviceName) == 0 && host::detail::SpiPresentLocked())
        kind = host::detail::DeviceKind::Spi;
    else if (std::strcmp(name, host::handheld::kUtilityDeviceName) == 0 &&
             host::detail::UtilityPresentLocked())
        kind = host::detail::DeviceKind::Utility;
    else
        return kInvalidHandle;
    auto* device = new host::Device{kind};
    host::Svc().devices.insert(device);
    return device;
}

bool DeviceControl(Handle handle, std::uint32_t code, const void* in, std::uint32_t inSize,
                   void* out, std::uint32_t outSize, std::uint32_t* bytesReturned)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    auto* device = static_cast<host::Device*>(handle);
    if (!host::Svc().devices.count(device)) {
        host::detail::RequestWithoutDeviceLocked(code, in, inSize);
        return false;
    }
    if (device->kind == host::detail::DeviceKind::Spi)
        return host::detail::SpiControlLocked(code, in, inSize, out, outSize, bytesReturned);
    return host::detail::UtilityControlLocked(code, in, inSize);
}

bool CloseDevice(Handle handle)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    auto* device = static_cast<host::Device*>(handle);
    if (!host::Svc().devices.erase(device))
        return false;
    delete device;
    return true;
}

// ---------------------------------------------------------------- registry

std::int32_t OpenRegistryKey(RegistryRoot root, const char* path, std::uint32_t, std::uint32_t,
                             Handle* key)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    host::Services& s = host::Svc();
    ++s.registryOpens;
    if (!path || !key)
        return host::kRegistryInvalid;
    host::RegistryPath folded{root, host::Fold(path)};
    if (!s.registry.count(folded))
        return host::kRegistryNotFound;
    auto* opened = new host::RegistryKey{folded};
    s.openKeys.insert(opened);
    *key = opened;
    return kRegistryOk;
}

std::int32_t QueryRegistryValue(Handle key, const char* name, std::uint32_t* type, void* data,
                                std::uint32_t* size)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    host::Services& s = host::Svc();
    auto* opened = static_cast<host::RegistryKey*>(key);
    if (!s.openKeys.count(opened) || !name)
        return host::kRegistryInvalid;
    auto values = s.registry.find(opened->path);
    if (values == s.registry.end())
        return host::kRegistryNotFound;
    auto value = values->second.find(host::Fold(name));
    if (value == values->second.end())
        return host::kRegistryNotFound;
    const std::vector<std::uint8_t>& bytes = value->second.data;
    if (type)
        *type = value->second.type;
    if (!size)
        return data ? host::kRegistryInvalid : kRegistryOk;
    std::uint32_t room = *size;
    *size = static_cast<std::uint32_t>(bytes.size());
    if (!data)
        return kRegistryOk;
    if (bytes.size() > room)
        return host::kRegistryMoreData;
    std::memcpy(data, bytes.data(), bytes.size());
    return kRegistryOk;
}

std::int32_t CloseRegistryKey(Handle key)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    auto* opened = static_cast<host::RegistryKey*>(key);
    if (!host::Svc().openKeys.erase(opened))
        return host::kRegistryInvalid;
    delete opened;
    return kRegistryOk;
}

// ---------------------------------------------------------------- display

Handle GetDisplayContext()
{
    return &host::displayContext;
}

void ReleaseDisplayContext(Handle) {}

std::int32_t DisplayEscape(Handle context, std::uint32_t escape, std::uint32_t inSize,
                           const void* in, std::uint32_t outSize, void* out)
{
    if (context != &host::displayContext)
        return -1;
    std::lock_guard<std::mutex> lock(EmulationLock());
    return host::detail::DisplayEscapeLocked(escape, inSize, in, outSize, out);
}

// ---------------------------------------------------------------- windows

Handle FindWindowByName(const char* className, const char* windowName)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    bool isQzutil = className && windowName &&
                    std::strcmp(className, host::handheld::kQzutilWindowName) == 0 &&
                    std::strcmp(windowName, host::handheld::kQzutilWindowName) == 0;
    if (!isQzutil || !host::detail::QzutilPresentLocked())
        return nullptr;
    return reinterpret_cast<Handle>(std::uintptr_t{host::kQzutilWindowHandle});
}

bool PostWindowMessage(Handle window, std::uint32_t message, std::uintptr_t, std::intptr_t)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    auto handle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    bool delivered = host::detail::WindowExistsLocked(handle);
    host::detail::TraceLocked(
        host::MessageLine{handle, host::detail::WindowNameLocked(handle), message, delivered});
    return delivered;
}

// ---------------------------------------------------------------- remote access

std::uint32_t EnumerateRemoteAccessConnections(void* buffer, std::uint32_t* size,
                                               std::uint32_t* count)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    if (!buffer || !size || !count)
        return 87;
    *count = host::detail::ActiveConnectionsLocked();
    return 0;
}

// ---------------------------------------------------------------- characters

std::uint16_t ConvertCharacter(std::uint16_t character)
{
    if (character >= 'A' && character <= 'Z')
        return static_cast<std::uint16_t>(character + ('a' - 'A'));
    return character;
}

}  // namespace platform
