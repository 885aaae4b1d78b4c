// Typing by character: which keys give a character on the loaded layout, the
// key presses that type a text, and the layout's keys listed one a line. All
// of it comes from a probe of the library (chart.h), never from a copy of its
// tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/chart.h"

namespace kbdsim {

// A probe as text lines and back, for a probe made in a process of its own
// (a driver library can be started only once in a process).
std::string ProbeText(const LayoutChart& chart);
std::optional<LayoutChart> ParseProbeText(std::string_view text);

// Alt+number entry takes at most five digits.
inline constexpr std::uint32_t kHighestAltNumber = 99999;

// Every way to type a character, shortest first; Alt+number entry (a way
// without strokes) when no key gives it and the code fits.
std::vector<Way> WaysOf(const LayoutChart& chart, std::uint32_t character);

// A way as a person reads it: "Shift + key 58", "key 28 (dead ´), then key 35",
// "Alt + 8364 on the digit keys".
std::string WayText(const Way& way);

// One line per character: "ö: key 58", "€: Ctrl+Alt + key 19, or the AltGr
// lock then key 19".
std::string HowTo(const LayoutChart& chart, const std::vector<std::uint32_t>& characters);

// Every key that delivers something, one a line, with its number, name,
// virtual key and the character on each layer.
std::string KeysListing(const LayoutChart& chart);

// The presses and releases that type a text, or what stops it.
struct TypingPlan {
    std::vector<KeyMove> moves;
    std::string error;  // empty when every character can be typed
};
TypingPlan PlanTyping(const LayoutChart& chart, const std::vector<std::uint32_t>& text,
                      std::string_view layout);

// For a word that names no key but is one character the layout types:
// "; on nordic ö is key 58 (tap 58, or type ö)". Empty otherwise.
std::string CharacterKeyHint(const LayoutChart& chart, std::string_view word,
                             std::string_view layout);

}  // namespace kbdsim
