// The host side of the callback a plug-in may call: answers the version
// query and the few basic host opcodes, nothing more.
#pragma once

#include "AEffect.h"

constexpr intptr_t kHostVersion = 2400;

extern "C" intptr_t hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
