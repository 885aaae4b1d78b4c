// Names for the handheld's keys, so that a scenario can say `tap lshift a`
// where it would otherwise say `tap 83 49`. The names are the same in every
// layout: they name physical keys, and the letters and digits sit on the same
// key numbers in all three.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kbdsim {

struct KeyName {
    const char* name;
    std::uint8_t key;
    const char* what;  // for `help keys`: "left Shift"; empty for letters and digits
};

// Every name, in the order `help keys` shows them; aliases follow the name
// they stand for.
const std::vector<KeyName>& KeyNames();

// The key number of a name, in any case; nullopt when it names no key.
std::optional<std::uint8_t> KeyByName(std::string_view name);

// The first name of a key number ("lshift"), or empty when it has none.
std::string NameOfKey(std::uint8_t key);

// The names in a few lines, for --help: "lshift (shift), rshift, ...".
std::string KeyNamesSummary();

// Every key name with its number and what the key is, one key a line.
std::string KeyNamesTable();

}  // namespace kbdsim
