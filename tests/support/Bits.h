// The bit pattern of a float, for comparisons that must be exact (signed
// zeros and NaN payloads included).
#pragma once

#include <cstdint>
#include <cstring>

inline std::uint32_t bitsOf(float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
