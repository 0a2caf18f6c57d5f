/*
 * Copies text byte by byte, turning control bytes into four-character escapes; byte 1 becomes
 * \x01, while multi-byte UTF-8 sequences pass unchanged.
 */
#include "Printable.h"

#include <cstdio>

namespace xlsdump {

std::string printable(std::string_view utf8)
{
    std::string out;
    for (const char c : utf8) {
        // Where char is signed, bytes from 0x80 up would otherwise be negative and count as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace xlsdump
