// Test signals of stepped sines, and what a plug-in's output holds at each
// step. A nonlinear plug-in has no one frequency response: it answers a
// sine at the level it is given, so the level is part of the measurement.
#pragma once

#include <cstddef>
#include <vector>

struct SineStep {
    double hz, amplitude;          // amplitude: full scale 1
    size_t start, settle, length;  // the step's first sample; samples left to settle, then measured
};

struct SineSteps {
    std::vector<float> signal;
    std::vector<SineStep> steps;
};

// Sines from 10 Hz to below Nyquist, twelve to the octave, each with a
// whole number of cycles in its 100 ms window after 50 ms to settle, at
// one amplitude.
SineSteps frequencySteps(int sampleRate, double amplitude);

// A sine of `hz` (rounded to a whole number of cycles in its window) whose
// level climbs from `fromDb` to `toDb` dBFS in 1 dB steps, 50 ms to settle
// and 50 ms measured each.
SineSteps levelSteps(int sampleRate, double hz, double fromDb, double toDb);

// The amplitude of the step's frequency in `channel` over the step's
// window (a single-bin DFT: harmonics and noise left out).
double fundamentalAmplitude(const std::vector<float>& channel, const SineStep& step, int sampleRate);

// The RMS of `channel` over the step's window, times the square root of 2:
// the amplitude of a sine of that power, so a plug-in that passes the sine
// as it is reads as the step's own amplitude.
double sineEquivalentLevel(const std::vector<float>& channel, const SineStep& step);
