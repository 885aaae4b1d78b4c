// The registry.

#include "host/registry.h"

#include <cctype>
#include <cstring>

#include "host/lock.h"

namespace host {
namespace {

// Stores values in a map from root and folded path to named values, and hands out handles through
// which they are queried. The controls take the lock themselves, while the Locked methods expect
// the caller to hold it. A handle records a path rather than a pointer to the key's values, so
// each query looks the key up afresh and sees later changes or deletions.
constexpr std::int32_t kRegistryNotFound = 2;
constexpr std::int32_t kRegistryMoreData = 234;
constexpr std::int32_t kRegistryInvalid = 87;

constexpr std::uint32_t kTypeBinary = 3;
constexpr std::uint32_t kTypeDword = 4;

// A path or name as it is compared: lower case, no leading backslash.
std::string Fold(const std::string& text)
{
    std::string folded;
    // The cast matters because tolower is undefined for negative char values other than EOF.
    for (char c : text)
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only one backslash goes: "\A\B" becomes "a\b", while "\\A" becomes "\a".
    if (!folded.empty() && folded.front() == '\\')
        folded.erase(0, 1);
    return folded;
}

}  // namespace

// ---------------------------------------------------------------- controls

void Registry::SetDword(platform::RegistryRoot root, const std::string& path,
                        const std::string& name, std::uint32_t value)
{
    std::vector<std::uint8_t> data(4);
    std::memcpy(data.data(), &value, 4);
    Guard lock;
    SetLocked(root, path, name, Value{kTypeDword, std::move(data)});
}

void Registry::SetBinary(platform::RegistryRoot root, const std::string& path,
                         const std::string& name, const std::vector<std::uint8_t>& data)
{
    Guard lock;
    SetLocked(root, path, name, Value{kTypeBinary, data});
}

void Registry::DeleteValue(platform::RegistryRoot root, const std::string& path,
                           const std::string& name)
{
    Guard lock;
    auto key = keys_.find({root, Fold(path)});
    // The key stays even when its last value goes, so it can still be opened.
    if (key != keys_.end())
        key->second.erase(Fold(name));
}

void Registry::DeleteKey(platform::RegistryRoot root, const std::string& path)
{
    Guard lock;
    // Only this exact path goes; keys stored under longer paths remain.
    keys_.erase({root, Fold(path)});
}

std::uint32_t Registry::OpenCount()
{
    Guard lock;
    return opens_;
}

std::optional<std::vector<std::uint8_t>> Registry::Data(platform::RegistryRoot root,
                                                        const std::string& path,
                                                        const std::string& name)
{
    Guard lock;
    auto key = keys_.find({root, Fold(path)});
    if (key == keys_.end())
        return std::nullopt;
    auto value = key->second.find(Fold(name));
    if (value == key->second.end())
        return std::nullopt;
    return value->second.data;
}

void Registry::SetLocked(platform::RegistryRoot root, const std::string& path,
                         const std::string& name, Value value)
{
    // Creates the key if needed and replaces both type and data of an existing value. Parent paths
    // get no entry of their own.
    keys_[{root, Fold(path)}][Fold(name)] = std::move(value);
}

// ---------------------------------------------------------------- requests

std::int32_t Registry::OpenLocked(platform::RegistryRoot root, const char* path,
                                  platform::Handle* key)
{
    // Counted before the checks, so failed opens count too.
    ++opens_;
    if (!path || !key)
        return kRegistryInvalid;
    Path folded{root, Fold(path)};
    if (!keys_.count(folded))
        return kRegistryNotFound;
    auto* opened = new OpenKey{folded};
    openKeys_.insert(opened);
    *key = opened;
    return platform::kRegistryOk;
}

std::int32_t Registry::QueryLocked(platform::Handle key, const char* name, std::uint32_t* type,
                                   void* data, std::uint32_t* size) const
{
    auto* opened = static_cast<OpenKey*>(key);
    // The pointer is looked up in the set before it is dereferenced, so a closed or unknown handle
    // yields 87.
    if (!openKeys_.count(opened) || !name)
        return kRegistryInvalid;
    auto values = keys_.find(opened->path);
    if (values == keys_.end())
        return kRegistryNotFound;
    auto value = values->second.find(Fold(name));
    if (value == values->second.end())
        return kRegistryNotFound;
    const std::vector<std::uint8_t>& bytes = value->second.data;
    if (type)
        *type = value->second.type;
    if (!size)
        return data ? kRegistryInvalid : platform::kRegistryOk;
    // The caller's capacity is saved before *size is overwritten with the full length. With 4
    // bytes stored and room for 2, *size becomes 4, nothing is copied and 234 is returned.
    std::uint32_t room = *size;
    *size = static_cast<std::uint32_t>(bytes.size());
    if (!data)
        return platform::kRegistryOk;
    if (bytes.size() > room)
        return kRegistryMoreData;
    std::memcpy(data, bytes.data(), bytes.size());
    return platform::kRegistryOk;
}

std::int32_t Registry::CloseLocked(platform::Handle key)
{
    auto* opened = static_cast<OpenKey*>(key);
    // Erasing first means a second close finds nothing and never deletes twice.
    if (!openKeys_.erase(opened))
        return kRegistryInvalid;
    delete opened;
    return platform::kRegistryOk;
}

void Registry::ResetLocked()
{
    // openKeys_ is left alone, so old handles remain valid and find their key again once it is set
    // anew.
    keys_.clear();
    opens_ = 0;
}

}  // namespace host
