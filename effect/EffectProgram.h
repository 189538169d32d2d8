// One stored program: the six parameter values as the host last set them
// and a name. Values are atomics because a second control thread (GUI and
// automation at once) may write the current program while another reads it;
// the name is touched by the control thread only.
#pragma once

#include <atomic>

struct EffectProgram {
    static constexpr int nameSize = 24;  // 23 characters and the terminator

    std::atomic<float> cutoff{1.0f};
    std::atomic<float> qFactor{0.7f};
    std::atomic<float> filterTypeValue{0.0f};
    std::atomic<float> distoTypeValue{0.0f};
    std::atomic<float> threshold{0.0f};
    std::atomic<float> gain{0.5f};
    char name[nameSize] = "Init";
};
