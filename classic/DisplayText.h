// What the display helpers write when a number does not fit a host's
// value field: eight characters and a terminator, as every value text.
#pragma once

#include <cstddef>

constexpr std::size_t displayTextBytes = 9;

inline constexpr char overflowText[displayTextBytes] = " Huge!  ";
