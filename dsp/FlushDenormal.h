#pragma once
#include <cstdint>
#include <cstring>

// Zero, negative zero and subnormals become +0.0; everything else, including
// infinities and NaNs, passes unchanged. Done on the bit pattern so that no
// floating-point control state is ever involved.
inline float flushDenormal(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7F800000u) != 0u ? x : 0.0f;
}
