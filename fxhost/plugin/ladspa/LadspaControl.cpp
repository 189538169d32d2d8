/*
 * Turns one LADSPA port range hint into a fixed lower and upper end at a given sample rate.
 * Defaults, the 0..1 mapping and display text are all computed from those two ends and the hint
 * bits. The constructor settles the ends once. Every other method reads them along with the hints,
 * choosing a logarithmic curve only where both ends share a sign. portValue() passes its result
 * through display() and reads it back, so the port receives the value the display shows.
 */
#include "plugin/ladspa/LadspaControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

LadspaControl::LadspaControl(const LADSPA_PortRangeHint& hint, double sampleRate) : hints_(hint.HintDescriptor) {
    // Where the sample-rate hint is set, the bounds are fractions of the rate. At 48000 Hz, a
    // bound of 0.5 becomes 24000.
    const float scale = LADSPA_IS_HINT_SAMPLE_RATE(hints_) ? static_cast<float>(sampleRate) : 1.0f;
    const bool below = LADSPA_IS_HINT_BOUNDED_BELOW(hints_), above = LADSPA_IS_HINT_BOUNDED_ABOVE(hints_);
    // Toggled ports ignore any given bounds and always span 0..1.
    if (LADSPA_IS_HINT_TOGGLED(hints_)) {
        lower_ = 0.0f;
        upper_ = 1.0f;
        return;
    }
    // The 0..1 mapping needs two ends. An open top reaches 4 (as other
    // hosts make it), half the rate for a frequency, or twice a fixed
    // default; an open bottom 0, or a unit below the top.
    float top = LADSPA_IS_HINT_SAMPLE_RATE(hints_) ? 0.5f * scale : 4.0f;
    if ((hints_ & LADSPA_HINT_DEFAULT_MASK) == LADSPA_HINT_DEFAULT_100)
        top = std::max(top, 200.0f);
    if ((hints_ & LADSPA_HINT_DEFAULT_MASK) == LADSPA_HINT_DEFAULT_440)
        top = std::max(top, 880.0f);
    // With only a top bound of 0.5, the bottom becomes min(0, -0.5) = -0.5; with a top bound of 10
    // it becomes 0. With no bounds and a default of 440, the range is 0..880.
    lower_ = below ? hint.LowerBound * scale : (above ? std::min(0.0f, hint.UpperBound * scale - 1.0f) : 0.0f);
    upper_ = above ? hint.UpperBound * scale : std::max(lower_ + 1.0f, top);
    // Reversed bounds from the hints are swapped, so lower_ <= upper_ holds from here on.
    if (upper_ < lower_)
        std::swap(lower_, upper_);
}

// The logarithm needs both ends nonzero and of one sign. A range of 0..1 therefore stays linear
// even when the hint asks for logarithmic.
bool LadspaControl::logarithmic() const {
    return LADSPA_IS_HINT_LOGARITHMIC(hints_) && !LADSPA_IS_HINT_TOGGLED(hints_) &&
           ((lower_ > 0.0f && upper_ > 0.0f) || (lower_ < 0.0f && upper_ < 0.0f));
}

float LadspaControl::defaultValue() const {
    // On a logarithmic range the blend is geometric: for 20..20000 at share 0.5 it gives sqrt(20 *
    // 20000), about 632.5, not 10010. copysign restores the sign of a negative range.
    auto between = [this](double share) {
        if (logarithmic())
            return static_cast<float>(std::copysign(
                std::exp(std::log(std::fabs(lower_)) * (1.0 - share) + std::log(std::fabs(upper_)) * share), lower_));
        return static_cast<float>(lower_ * (1.0 - share) + upper_ * share);
    };
    float value;
    switch (hints_ & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM:
        value = lower_;
        break;
    case LADSPA_HINT_DEFAULT_LOW:
        value = between(0.25);
        break;
    case LADSPA_HINT_DEFAULT_MIDDLE:
        value = between(0.5);
        break;
    case LADSPA_HINT_DEFAULT_HIGH:
        value = between(0.75);
        break;
    case LADSPA_HINT_DEFAULT_MAXIMUM:
        value = upper_;
        break;
    case LADSPA_HINT_DEFAULT_0:
        value = 0.0f;
        break;
    case LADSPA_HINT_DEFAULT_1:
        value = 1.0f;
        break;
    case LADSPA_HINT_DEFAULT_100:
        value = 100.0f;
        break;
    case LADSPA_HINT_DEFAULT_440:
        value = 440.0f;
        break;
    default:
        // No default: the lower end where there is one, else 0 in range.
        value = LADSPA_IS_HINT_BOUNDED_BELOW(hints_) ? lower_ : std::clamp(0.0f, lower_, upper_);
    }
    // Integer ports round the default, so a middle default of 0..5 gives 3 (2.5 rounded away from
    // zero).
    if (LADSPA_IS_HINT_INTEGER(hints_))
        value = std::round(value);
    return value;
}

float LadspaControl::portValue(float normalized) const {
    // Inputs outside 0..1 are clamped first, so -0.2 maps to the lower end.
    const double x = std::clamp(static_cast<double>(normalized), 0.0, 1.0);
    if (LADSPA_IS_HINT_TOGGLED(hints_))
        return x >= 0.5 ? 1.0f : 0.0f;
    double v =
        logarithmic()
            ? std::copysign(std::exp(std::log(std::fabs(lower_)) * (1.0 - x) + std::log(std::fabs(upper_)) * x), lower_)
            : lower_ + (upper_ - static_cast<double>(lower_)) * x;
    if (LADSPA_IS_HINT_INTEGER(hints_))
        v = std::round(v);
    // The value the display shows, to its six digits: a value typed as
    // text reaches the port as other hosts pass that text.
    const float shown = std::strtof(display(static_cast<float>(v)).c_str(), nullptr);
    // The clamp covers a rounded or reparsed value that lands just outside the range.
    return std::clamp(shown, lower_, upper_);
}

float LadspaControl::normalized(float value) const {
    // A zero-width range maps to 0; the check also avoids dividing by zero below.
    if (upper_ <= lower_)
        return 0.0f;
    const double v = std::clamp(static_cast<double>(value), static_cast<double>(lower_), static_cast<double>(upper_));
    // v / lower_ is positive on a logarithmic range because both ends share a sign.
    const double x = logarithmic() ? std::log(v / lower_) / std::log(static_cast<double>(upper_) / lower_)
                                   : (v - lower_) / (static_cast<double>(upper_) - lower_);
    return static_cast<float>(std::clamp(x, 0.0, 1.0));
}

std::string LadspaControl::display(float value) const {
    char text[32];
    // Toggled and integer ports show no decimals.
    if (LADSPA_IS_HINT_TOGGLED(hints_) || LADSPA_IS_HINT_INTEGER(hints_))
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
    else
        std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
    return text;
}

ParamInfo LadspaControl::info() const {
    ParamInfo i;
    if (LADSPA_IS_HINT_TOGGLED(hints_)) {
        i.stepped = true;
        i.steps = 2;
    } else if (LADSPA_IS_HINT_INTEGER(hints_)) {
        i.stepped = true;
        // A range of 0.5..4 gives floor(4) - ceil(0.5) + 1 = 4 steps (1 to 4). A count of zero or
        // less, or one million or more, is reported as 0.
        const double count = std::floor(upper_) - std::ceil(lower_) + 1.0;
        i.steps = count > 0 && count < 1e6 ? static_cast<int>(count) : 0;
    }
    return i;
}
