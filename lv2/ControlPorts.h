// The six control ports in the units a host shows, and how a port value
// becomes the classic build's 0..1 parameter value. Control port i drives
// parameter i; the audio ports follow them.
#pragma once

#include <cstdint>

namespace controlport {

constexpr std::uint32_t count = 6;
constexpr std::uint32_t inputLeft = 6;
constexpr std::uint32_t inputRight = 7;
constexpr std::uint32_t outputLeft = 8;
constexpr std::uint32_t outputRight = 9;

// Hosts pass values unchecked: the value is limited to the port's range
// and an enumeration rounded to its nearest choice. False for a
// non-finite value, which is to be ignored.
bool settle(std::uint32_t port, float value, float& settled);

// The parameter value for a settled port value, in double arithmetic
// rounded to float once.
float classicValue(std::uint32_t port, float settled);

}  // namespace controlport
