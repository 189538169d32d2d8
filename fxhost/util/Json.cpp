/*
 * Writes JSON string and number literals, escaping text byte by byte and turning non-finite
 * numbers into null.
 */
#include "util/Json.h"

#include <cmath>
#include <cstdio>

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value))
        return "null";
    char buf[32];
    // Nine significant digits are enough to give back any float exactly.
    std::snprintf(buf, sizeof buf, "%.9g", value);
    return buf;
}
