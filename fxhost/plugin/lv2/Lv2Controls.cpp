/*
 * Converts between fxhost's 0..1 parameter value and an LV2 control port's own value, and formats
 * that value for display. Each public function first asks stepCount whether the port is stepped: a
 * toggle, a labelled enumeration or a whole-number range. Stepped ports snap to evenly spaced step
 * indices through stepValue. Continuous ports interpolate over rangeOf, linearly or
 * logarithmically. controlValue and controlPosition are inverses only when both are given the same
 * rate.
 */
#include "plugin/lv2/Lv2Controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Whole-number ranges past this are continuous for all a user can tell.
constexpr double kMaxSteps = 1 << 20;

struct Range {
    double low, high;
};

// A per-sample-rate port stores its bounds as fractions of the rate, so at 48000 Hz a range of
// 0..0.5 becomes 0..24000.
Range rangeOf(const Lv2Port& p, double rate) {
    const double f = p.perSampleRate ? rate : 1.0;
    return {p.minimum * f, p.maximum * f};
}

// An enumeration without scale points falls back to whole-number steps in stepCount.
bool choices(const Lv2Port& p) { return p.enumeration && !p.scalePoints.empty(); }

// How many values a stepped port takes; 0 for a continuous one.
int stepCount(const Lv2Port& p, double rate) {
    if (p.toggled)
        return 2;
    if (choices(p))
        return static_cast<int>(p.scalePoints.size());
    if (p.integer || p.enumeration) {
        const Range r = rangeOf(p, rate);
        // Counts the whole numbers inside the range. 0.5..4.2 gives 4 - 1 + 1 = 4 steps (1, 2, 3,
        // 4), while 0.2..0.8 gives 0 and the port is treated as continuous.
        const double n = std::floor(r.high) - std::ceil(r.low) + 1.0;
        return n >= 1.0 && n <= kMaxSteps ? static_cast<int>(n) : 0;
    }
    return 0;
}

double stepValue(const Lv2Port& p, double rate, int i) {
    const Range r = rangeOf(p, rate);
    if (p.toggled)
        return i == 0 ? r.low : r.high;
    if (choices(p))
        return p.scalePoints[static_cast<size_t>(i)].first;
    // Whole-number steps start at the first whole number in the range.
    return std::ceil(r.low) + i;
}

// Trailing zeros and a bare point go; "-0" reads as "0".
std::string number(double value) {
    const double magnitude = std::fabs(value);
    // Leaves about five significant digits: 123.456 has 3 digits before the point and prints with
    // 2 decimals as "123.46", and 0.5 prints as "0.50000" before trimming.
    const int digits = magnitude < 1.0 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::max(0, 5 - digits), value);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        // Trims only when there is a point, so "100" keeps its zeros.
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.')
            s.pop_back();
    }
    // -0.000001 prints as "-0.0000" and trims to "-0".
    return s == "-0" ? "0" : s;
}

}  // namespace

float controlValue(const Lv2Port& p, double rate, float x) {
    // With 4 steps, x = 0.5 gives 1.5, which lround makes index 2, the third step.
    const double t = std::min(1.0, std::max(0.0, static_cast<double>(x)));
    const int steps = stepCount(p, rate);
    if (steps > 0)
        return static_cast<float>(stepValue(p, rate, static_cast<int>(std::lround(t * (steps - 1)))));
    const Range r = rangeOf(p, rate);
    // Assumes low and high are nonzero and of one sign: 20..20000 at t = 0.5 gives 20·√1000 ≈
    // 632.5.
    if (p.logarithmic)
        return static_cast<float>(r.low * std::pow(r.high / r.low, t));
    return static_cast<float>(r.low + t * (r.high - r.low));
}

float controlPosition(const Lv2Port& p, double rate, float value) {
    const int steps = stepCount(p, rate);
    // A port with a single step falls through to the range mapping below.
    if (steps > 1) {
        // The nearest step.
        int best = 0;
        // The comparison is strict, so on a tie the lower step wins.
        for (int i = 1; i < steps; ++i)
            if (std::fabs(stepValue(p, rate, i) - value) < std::fabs(stepValue(p, rate, best) - value))
                best = i;
        return static_cast<float>(static_cast<double>(best) / (steps - 1));
    }
    const Range r = rangeOf(p, rate);
    // An empty or inverted range gives 0 instead of dividing by zero.
    if (r.high <= r.low)
        return 0.0f;
    const double v = std::min(r.high, std::max(r.low, static_cast<double>(value)));
    const double t = p.logarithmic ? std::log(v / r.low) / std::log(r.high / r.low) : (v - r.low) / (r.high - r.low);
    return static_cast<float>(t);
}

std::string controlDisplay(const Lv2Port& p, float value) {
    // Checked first, so a labelled value shows its label even on a toggled or integer port.
    for (const auto& [point, label] : p.scalePoints)
        if (point == value)
            return label;
    if (p.toggled)
        return value > 0.0f ? "on" : "off";
    if (p.integer)
        return number(std::round(value));
    return number(value);
}

bool controlTakes(const Lv2Port& p, double rate, float value) {
    // A stepped port takes only its exact steps, compared after conversion to float. A continuous
    // port takes anything within its range, bounds included.
    const int steps = stepCount(p, rate);
    for (int i = 0; i < steps; ++i)
        if (static_cast<float>(stepValue(p, rate, i)) == value)
            return true;
    const Range r = rangeOf(p, rate);
    return steps == 0 && value >= static_cast<float>(r.low) && value <= static_cast<float>(r.high);
}

ParamInfo controlInfo(const Lv2Port& p, double rate) {
    ParamInfo info;
    // 0 steps marks the parameter as continuous.
    info.steps = stepCount(p, rate);
    info.stepped = info.steps > 0;
    info.unit = p.unit;
    return info;
}
