// One stored program: the six parameter values as the host last set them
// and a name. Values are atomics because a second control thread (GUI and
// automation at once) may write the current program while another reads it;
// the name is touched by the control thread only.
#pragma once

#include <atomic>

#include "Parameters.h"

struct EffectProgram {
    static constexpr int nameSize = 24;  // 23 characters and the terminator

    EffectProgram() {
        for (int32_t i = 0; i < parameterCount; ++i)
            values[i].store(parameters[i].classicDefault, std::memory_order_relaxed);
    }

    std::atomic<float> values[parameterCount];  // by ParameterIndex
    char name[nameSize] = "Init";
};
