// Keys by their labels: the character a key gives with no modifier names
// it on the layout loaded ("ö", "´"), as its keycap shows it; and the
// virtual key it delivers names it too ("VK_OEM_3"). Scenario lines take
// both; howto and keys show a key by its label beside its number.
//
// A label names a key only where it is unambiguous: a word that reads as a
// number is a key number, a fixed key name (key_names.h) keeps its key, a
// label starting with # would be a comment, and a label or virtual key that
// two keys share names neither (the message lists both).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kbdsim/language/key_lookup.h"
#include "kbdsim/layout/layout_probe.h"
#include "kbdsim/layout/probe_process.h"

namespace kbdsim {

// The key's label as its keycap shows it: the character it gives with no
// modifier, a letter as its capital ("Ö", "´"); empty for a key whose
// character is a blank or does not print, or that gives none.
std::string KeyCap(const LayoutProbe& probe, std::uint8_t key);

// The key's label, when a scenario can name the key by it (any case);
// empty otherwise.
std::string WritableLabel(const LayoutProbe& probe, std::uint8_t key);

// The key a word names on the layout as a label or a virtual-key name;
// `layout` names the layout in messages.
KeyLookup::Found KeyOnLayout(const LayoutProbe& probe, std::string_view word,
                             std::string_view layout);

// A key as howto and keys show it: "E (key 35)", "digit1 (key 17)" where
// the key has no label a scenario can use but a fixed name, "key 2" else.
std::string KeyText(const LayoutProbe& probe, std::uint8_t key);

// Key words looked up on the layout of a probe process, as scenario lines
// are read: nothing is found while the layout cannot be probed.
class LayoutKeys final : public KeyLookup {
public:
    explicit LayoutKeys(LayoutProbeProcess& layout) : layout_(layout) {}
    Found KeyOnLayout(std::string_view word) override;

private:
    LayoutProbeProcess& layout_;
};

}  // namespace kbdsim
