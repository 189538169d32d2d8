#include "ParameterMapping.h"

#include <cmath>
#include <cstdio>
#include <cstring>

float cutoffToHz(float x) {
    return static_cast<float>(std::exp((static_cast<double>(x) + 1.5169) * 3.940517) - 290.0);
}

float maximumCutoffHz(float rate) {
    return static_cast<float>(20000.08 * static_cast<double>(rate) / 44100.0);
}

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
        std::strcpy(text, " Huge!  ");
    } else {
        std::snprintf(text, 9, "%.0f", rounded);
    }
}
