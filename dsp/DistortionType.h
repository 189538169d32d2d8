/*
 * The distortion curves by number, as 32-bit integers from 1.
 */
#pragma once
#include <cstdint>

enum class DistortionType : int32_t { soft = 1, fuzzAtan = 2, fuzzExp = 3, anarchik = 4 };
