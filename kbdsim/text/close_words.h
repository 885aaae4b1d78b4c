// Words close to a mistyped one, for "did you mean" in messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kbdsim {

// " (did you mean 'press' or 'release'?)", or nothing when no known word is
// close to the typed one.
std::string DidYouMean(std::string_view typed, const std::vector<std::string_view>& known);

}  // namespace kbdsim
