/*
 * Appends a value as a quoted JSON string, byte by byte.
 */
#include "kbdsim/text/json_string.h"

namespace kbdsim {

void AppendJsonString(std::string& text, std::string_view value)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    constexpr unsigned char kFirstPrinting = 0x20;
    text += '"';
    for (char c : value) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (u < kFirstPrinting) {
            text += "\\u00";
            text += kHexDigits[u >> 4];
            text += kHexDigits[u & 0xF];
        } else {
            text += c;
        }
    }
    text += '"';
}

}  // namespace kbdsim
