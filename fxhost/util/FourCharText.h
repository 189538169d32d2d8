// Four-character codes (plug-in IDs, preset file kinds) as text.
#pragma once

#include <cstdint>
#include <string>

// "Zr58" for a code of four printable characters, first character from the
// most significant byte. Otherwise the hex value ("0x0000002a"), or, where
// `unprintable` is given, the four characters with it in place of each one
// that cannot be shown.
std::string fourCharText(int32_t code, char unprintable = '\0');
