// The plain functions stored in the record. Each finds the effect through
// the record's `object` and forwards by a virtual call; none checks its
// arguments, the called operations own the range rules.
#pragma once

#include "AEffect.h"

intptr_t dispatcherEntry(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
void processEntry(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
void processReplacingEntry(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
void setParameterEntry(AEffect* effect, int32_t index, float value);
float getParameterEntry(AEffect* effect, int32_t index);
