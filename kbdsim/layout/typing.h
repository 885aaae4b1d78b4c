// Typing by character: the key presses that type a text on the layout
// loaded, found from its probe, and a scenario line made ready to run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/handheld/simulator.h"
#include "kbdsim/language/parse_line.h"
#include "kbdsim/layout/layout_probe.h"
#include "kbdsim/layout/probe_process.h"

namespace kbdsim {

// The presses and releases that type a text, or what stops it.
struct TypingPlan {
    std::vector<KeyMove> moves;
    std::string error;  // empty when every character can be typed
};

// Plans from the keyboard's state: each character by a way seen with the
// modes that are on (Shift for a small letter under Caps Lock, the other
// letter under the letter switch), a mode switched off and on again around
// the characters it stands in the way of. Fewest switches first, then fewest
// moves; the modes are left as they were found. A tapped AltGr lock is
// cancelled first; held keys stop it.
TypingPlan PlanTyping(const LayoutProbe& probe, const std::vector<std::uint32_t>& text,
                      std::string_view layout, const KeyboardState& state = {});

// The modes of the state that change what keys type.
TypingModes ModesOf(const KeyboardState& state);

// The layout's probe with the ways in the state's modes: the plain probe
// where those are the modes it was taken in. Null when it cannot be had.
const LayoutProbe* ProbeFor(LayoutProbeProcess& layout, const KeyboardState& state);

// Whether the state's modes are those the probe was taken in.
bool InProbeModes(const LayoutProbe& probe, const KeyboardState& state);

// The state as a message names it: "" when no mode is on and no key held,
// else " with Caps Lock on and key 83 (lshift) held", say.
std::string StateText(const KeyboardState& state);

// The whole state, each mode said on or off: "the letter switch off, Caps
// Lock on, the numeric overlay off, the AltGr lock off and no key held".
std::string WholeStateText(const KeyboardState& state);

// What a type line typed, against what it asked: what failed, or empty.
std::string CheckTyped(const std::vector<std::uint32_t>& asked,
                       const std::vector<std::uint32_t>& delivered, const KeyboardState& state);

// For a word that names no key but is one character the layout types:
// "; on nordic ö is key 58 (tap 58, or type ö)". Empty otherwise.
std::string CharacterKeyHint(const LayoutProbe& probe, std::string_view word,
                             std::string_view layout);

// A parsed line made ready to run: `type` learns its key presses from the
// layout, and a word that names no key but is a character of the layout is
// told which key gives it. Returns the line's error, or empty.
std::string PrepareLine(ParsedLine& parsed, LayoutProbeProcess& layout,
                        const KeyboardState& state = {});

}  // namespace kbdsim
