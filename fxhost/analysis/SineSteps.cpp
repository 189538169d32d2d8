/*
 * Builds stepped-sine test signals and reads a plug-in's answer at each step. frequencySteps and
 * levelSteps append steps through addStep onto one continuous float signal, recording each step's
 * start, settle and length. fundamentalAmplitude and sineEquivalentLevel then read only the
 * measured part of a step from an output channel laid out like that signal.
 */
#include "analysis/SineSteps.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Appends a step: `settle` samples, then `length` measured, the sine's
// phase running on from the step before so no step starts with a click.
void addStep(SineSteps& s, double hz, double amplitude, size_t settle, size_t length, int rate, double& phase) {
    s.steps.push_back({hz, amplitude, s.signal.size(), settle, length});
    const double advance = 2 * kPi * hz / rate;
    for (size_t i = 0; i < settle + length; ++i) {
        s.signal.push_back(static_cast<float>(amplitude * std::sin(phase)));
        // fmod keeps the phase within one cycle so sin keeps its precision over long signals.
        phase = std::fmod(phase + advance, 2 * kPi);
    }
}

}  // namespace

SineSteps frequencySteps(int rate, double amplitude) {
    SineSteps s;
    const size_t window = static_cast<size_t>(rate / 10), settle = static_cast<size_t>(rate / 20);
    const double binHz = double(rate) / double(window);
    double phase = 0, last = 0;
    for (double hz = 10; hz < 0.45 * rate; hz *= std::pow(2.0, 1.0 / 12)) {
        // At 44100 Hz the window is 4410 samples and a bin 10 Hz; 10 Hz and 10.6 Hz both snap to
        // 10 Hz, so the second is skipped below.
        const double snapped = std::max(1.0, std::round(hz / binHz)) * binHz;
        if (snapped <= last)
            continue;
        last = snapped;
        addStep(s, snapped, amplitude, settle, window, rate, phase);
    }
    return s;
}

SineSteps levelSteps(int rate, double hz, double fromDb, double toDb) {
    SineSteps s;
    const size_t window = static_cast<size_t>(rate / 20), settle = window;
    const double binHz = double(rate) / double(window);
    const double snapped = std::max(1.0, std::round(hz / binHz)) * binHz;
    double phase = 0;
    // The 1e-9 slack keeps toDb itself despite rounding in the repeated additions.
    for (double db = fromDb; db <= toDb + 1e-9; db += 1)
        addStep(s, snapped, std::pow(10.0, db / 20), settle, window, rate, phase);
    return s;
}

double fundamentalAmplitude(const std::vector<float>& channel, const SineStep& step, int rate) {
    double re = 0, im = 0;
    const size_t first = step.start + step.settle;
    const double w = 2 * kPi * step.hz / rate;
    for (size_t i = 0; i < step.length; ++i) {
        const double v = channel[first + i];
        re += v * std::cos(w * double(i));
        im -= v * std::sin(w * double(i));
    }
    // Over a whole number of cycles a sine of amplitude A sums to A times length/2 in this bin,
    // hence the factor 2/length.
    return 2 * std::hypot(re, im) / double(step.length);
}

double sineEquivalentLevel(const std::vector<float>& channel, const SineStep& step) {
    double sum = 0;
    const size_t first = step.start + step.settle;
    for (size_t i = 0; i < step.length; ++i)
        sum += double(channel[first + i]) * double(channel[first + i]);
    return std::sqrt(2 * sum / double(step.length));
}
