// Virtual keys as people read them: the platform's names in traces and
// listings, and the labels of keycaps in charts. One table holds both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kbdsim {

// The platform's name of a virtual key ("VK_LSHIFT"), or its number in hex.
std::string VirtualKeyName(std::uint32_t vk);

// The virtual key a platform name names, in any case ("vk_oem_3"): the
// names VirtualKeyName gives, and nullopt for any other word.
std::optional<std::uint32_t> VirtualKeyByName(std::string_view name);

// What the cap of a key that delivers the virtual key says ("Shift", "←"),
// or nothing for a key that is not labelled by its role.
std::string_view KeyCapLabel(std::uint32_t vk);

}  // namespace kbdsim
