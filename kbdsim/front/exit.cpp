/*
 * Ends the process through _Exit, which runs no destructors or atexit handlers, so the standard
 * streams are flushed by hand first.
 */
#include "kbdsim/front/exit.h"

#include <cstdio>
#include <cstdlib>

namespace kbdsim {

void Exit(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

void Fail(int status, const std::string& message)
{
    std::fflush(stdout);
    std::string line = "kbdsim: ";
    for (char c : message) {
        unsigned char byte = static_cast<unsigned char>(c);
        // A tab becomes \x09, while newlines and bytes from 0x80 up pass unchanged, which keeps
        // UTF-8 text readable.
        if ((byte < 0x20 && c != '\n') || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    Exit(status);
}

}  // namespace kbdsim
