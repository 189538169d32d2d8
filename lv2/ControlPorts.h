// The control ports in the units a host shows (their ranges and the
// conversion are the parameter table's), and how a port value becomes the
// classic build's 0..1 parameter value. Control port i drives parameter i;
// the audio ports follow them.
#pragma once

#include <cstdint>

#include "Parameters.h"

namespace controlport {

constexpr std::uint32_t count = parameterCount;
constexpr std::uint32_t inputLeft = count;
constexpr std::uint32_t inputRight = count + 1;
constexpr std::uint32_t outputLeft = count + 2;
constexpr std::uint32_t outputRight = count + 3;

// Hosts pass values unchecked: the value is limited to the port's range
// and an enumeration rounded to its nearest choice. False for a
// non-finite value, which is to be ignored.
bool settle(std::uint32_t port, float value, float& settled);

// The parameter value for a settled port value, in double arithmetic
// rounded to float once.
float classicValue(std::uint32_t port, float settled);

}  // namespace controlport
