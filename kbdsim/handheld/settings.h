// What a set line changes in the simulated handheld: one function over the
// settings, so that a new setting the language gains cannot go without its
// effect.
#pragma once

#include <cstdint>
#include <optional>

#include "kbdsim/language/commands.h"

namespace kbdsim {

// Sets the emulation (host/) as the set line says: a device's presence or
// state, a registry value, a word of the shared page, or a fault.
void ApplySetting(const SetCommand& command);

// The letter switch as the driver reads it once the set line is applied,
// for a line that changes it (kbdsim check follows it without running);
// nothing for every other setting.
std::optional<std::uint32_t> LetterSwitchAfter(const SetCommand& command);

}  // namespace kbdsim
