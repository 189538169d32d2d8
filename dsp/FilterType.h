/*
 * The four responses compute() can design, numbered from 1.
 */
#pragma once
#include <cstdint>

enum class FilterType : int32_t { lowPass = 1, highPass = 2, bandPass = 3, notch = 4 };
