// The layout in words, from its probe: how to type characters (kbdsim howto)
// and every key with its layers (kbdsim keys).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/layout/layout_probe.h"

namespace kbdsim {

// One line per character, each key by its label and number: "ö: Ö (key 58)",
// "€: Ctrl+Alt + E (key 35), or the AltGr lock then E (key 35)".
std::string HowTo(const LayoutProbe& probe, const std::vector<std::uint32_t>& characters);

// The characters that no way types, for howto to end with exit status 2.
std::vector<std::uint32_t> Untypeable(const LayoutProbe& probe,
                                      const std::vector<std::uint32_t>& characters);

// The characters a howto word asks about: its blanks part them, unless it
// is all blanks.
std::vector<std::uint32_t> CharactersAskedFor(std::string_view word);

// What howto tells of the words it takes apart, one line each: "howto:
// 'abc' is 3 characters, each answered on its own line"; empty when every
// word is one character.
std::string SplitWordsNote(const std::vector<std::string>& words);

// Whether kbdsim keys lists the key: one that delivers a virtual key, or
// the AltGr-lock key; not a key number without a key.
bool IsListed(const ProbedKey& key);

// Every key that IsListed, one a line below a header, with its number,
// label, name, virtual key and the character on each layer.
std::string KeysListing(const LayoutProbe& probe);

}  // namespace kbdsim
