/*
 * Turns a 32-bit code into four characters, most significant byte first, falling back to a
 * substitute character or to hex.
 */
#include "util/FourCharText.h"

#include <cinttypes>
#include <cstdio>

std::string fourCharText(int32_t code, char unprintable) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned char c = static_cast<unsigned char>((static_cast<uint32_t>(code) >> shift) & 0xFF);
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else if (unprintable) {
            text += unprintable;
        } else {
            char buf[16];
            // One unprintable byte throws away the characters gathered so far and returns the
            // whole code in hex.
            std::snprintf(buf, sizeof buf, "0x%08" PRIx32, static_cast<uint32_t>(code));
            return buf;
        }
    }
    return text;
}
