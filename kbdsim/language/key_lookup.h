// Keys named by the layout loaded: a key's label (the character it gives
// with no modifier, "ö") and the virtual-key names the trace prints
// ("VK_OEM_3"). The language reads a key word through this, so that a
// line can name keys by what the layout puts on them; a front end that
// has a layout provides it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kbdsim {

class KeyLookup {
public:
    // What a word names on the layout loaded.
    struct Found {
        std::optional<std::uint8_t> key;  // the key, when the word names exactly one
        std::string error;  // why the word names no key, when it is a label or name that fails
    };
    // An empty Found (no key, no error) when the word is neither a label nor
    // a virtual-key name: the caller says what a key word may be.
    virtual Found KeyOnLayout(std::string_view word) = 0;

protected:
    ~KeyLookup() = default;
};

}  // namespace kbdsim
