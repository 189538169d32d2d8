#pragma once
#include <cstdint>
#include <cstring>

// Zero, negative zero and subnormals become +0.0; everything else, including
// infinities and NaNs, passes unchanged. Done on the bit pattern so that no
// floating-point control state is ever involved.
inline float flushDenormal(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint32_t keep = 0u - static_cast<std::uint32_t>((bits & 0x7F800000u) != 0u);
    bits &= keep;
    std::memcpy(&x, &bits, sizeof bits);
    return x;
}
