// A JSON string: the text in quotes, with quotes, backslashes and control
// characters escaped, and everything else (UTF-8 included) as it is.
#pragma once

#include <string>
#include <string_view>

namespace kbdsim {

void AppendJsonString(std::string& text, std::string_view value);

}  // namespace kbdsim
