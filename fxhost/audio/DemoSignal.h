// Built-in test material for when no input file is given: a few seconds of
// plucked chords, a bass line and a slow sweep, the same on every run.
#pragma once

#include <vector>

struct DemoSignal {
    int sampleRate = 44100;
    int channels = 2;
    std::vector<float> interleaved;
    long long frames() const { return static_cast<long long>(interleaved.size()) / channels; }
};

constexpr double kDemoSeconds = 8.0;

// channels 1 gives the mean of the two, anything else stereo.
DemoSignal makeDemoSignal(int channels, int sampleRate = 44100, double seconds = kDemoSeconds);
