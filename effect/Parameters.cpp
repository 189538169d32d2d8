#include "Parameters.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "DisplayText.h"

namespace {

// cutoffToHz(x) = exp((x + offset) * slope) - shift
constexpr double cutoffOffset = 1.5169;
constexpr double cutoffSlope = 3.940517;
constexpr double cutoffShift = 290.0;

constexpr float percent = 100.0f;

// The filter is designed for cutoffs of the host's 0..1 range only; values
// beyond it would put the frequency past Nyquist.
float limitedCutoff(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

}  // namespace

float userValue(ParameterIndex index, float classic) {
    const Parameter& p = parameters[index];
    switch (index) {
    case filterTypeIndex:
    case distoTypeIndex: {
        const float choice = std::floor(classic / choiceStep(p));
        const float last = static_cast<float>(p.choiceCount - 1);
        return choice < 0.0f ? 0.0f : (choice > last ? last : choice);
    }
    case cutoffIndex:
        return cutoffToHz(limitedCutoff(classic));
    case qFactorIndex:
    case thresholdIndex:
        return classic * percent;
    case gainIndex:
        return static_cast<float>(20.0 * std::log10(static_cast<double>(classic * fullScaleGain)));
    }
    return 0.0f;
}

float classicValue(ParameterIndex index, float user) {
    const Parameter& p = parameters[index];
    const double x = user;
    switch (index) {
    case filterTypeIndex:
    case distoTypeIndex:
        return static_cast<float>(x * static_cast<double>(choiceStep(p)));
    case cutoffIndex: {
        // The bottom of the LV2 range lands a hair below 0.
        const float v = static_cast<float>(std::log(x + cutoffShift) / cutoffSlope - cutoffOffset);
        return limitedCutoff(v);
    }
    case qFactorIndex:
    case thresholdIndex:
        return static_cast<float>(x / static_cast<double>(percent));
    case gainIndex:
        // The bottom of the range is silence, not its dB value.
        return x <= static_cast<double>(p.minimum)
                   ? 0.0f
                   : static_cast<float>(std::pow(10.0, x / 20.0) / static_cast<double>(fullScaleGain));
    }
    return 0.0f;
}

float cutoffToHz(float x) {
    return static_cast<float>(std::exp((static_cast<double>(x) + cutoffOffset) * cutoffSlope) - cutoffShift);
}

float maximumCutoffHz(float rate) { return static_cast<float>(20000.08 * static_cast<double>(rate) / 44100.0); }

float thresholdToDrive(float t) {
    // Single precision on purpose: the drive is defined by float arithmetic.
    if (t > 0.75f) {
        const float above = t - 0.75f;
        const float scaled = above * 200.0f;
        return scaled + 100.0f;
    }
    const float scaled = t * 75.0f;
    return scaled + 1.5f;
}

void roundedToString(float value, char* text) {
    const double rounded = std::round(std::fabs(static_cast<double>(value)));
    // A value that rounds to nothing still shows a digit; one with more
    // digits than a host's value field holds shows the overflow text of
    // the other display helpers instead of overrunning the buffer.
    if (rounded == 0.0) {
        std::strcpy(text, "0");
    } else if (!(rounded < 1e8)) {
        std::strcpy(text, overflowText);
    } else {
        std::snprintf(text, 9, "%.0f", rounded);
    }
}
