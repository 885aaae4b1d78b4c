// Typing by character: the key presses that type a text on the layout
// loaded, found from its probe, and a scenario line made ready to run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/language/parse_line.h"
#include "kbdsim/layout/layout_probe.h"
#include "kbdsim/layout/probe_process.h"

namespace kbdsim {

// The presses and releases that type a text, or what stops it.
struct TypingPlan {
    std::vector<KeyMove> moves;
    std::string error;  // empty when every character can be typed
};
TypingPlan PlanTyping(const LayoutProbe& probe, const std::vector<std::uint32_t>& text,
                      std::string_view layout);

// For a word that names no key but is one character the layout types:
// "; on nordic ö is key 58 (tap 58, or type ö)". Empty otherwise.
std::string CharacterKeyHint(const LayoutProbe& probe, std::string_view word,
                             std::string_view layout);

// A parsed line made ready to run: `type` learns its key presses from the
// layout, and a word that names no key but is a character of the layout is
// told which key gives it. Returns the line's error, or empty.
std::string PrepareLine(ParsedLine& parsed, LayoutProbeProcess& layout);

}  // namespace kbdsim
