#include "ControlPorts.h"

#include <cmath>

namespace controlport {

namespace {

struct Range {
    float minimum, maximum;
    bool enumeration;
};

// As the plug-in's Turtle declares them.
constexpr Range ranges[count] = {
    {0.0f, 3.0f, true},          // filter_type
    {104.4f, 20000.08f, false},  // cutoff, Hz
    {1.0f, 100.0f, false},       // q_factor, %
    {0.0f, 3.0f, true},          // disto_type
    {0.0f, 100.0f, false},       // threshold, %
    {-90.0f, 6.0206f, false},    // gain, dB
};

enum Port : std::uint32_t { filterType, cutoff, qFactor, distoType, threshold, gain };

}  // namespace

bool settle(std::uint32_t port, float value, float& settled) {
    if (port >= count || !std::isfinite(value)) return false;
    const Range& r = ranges[port];
    float v = value < r.minimum ? r.minimum : (value > r.maximum ? r.maximum : value);
    if (r.enumeration) v = std::round(v);
    settled = v;
    return true;
}

float classicValue(std::uint32_t port, float settled) {
    const double x = settled;
    switch (port) {
    case filterType:
    case distoType:
        return static_cast<float>(x * 0.25);
    case cutoff: {
        // The inverse of the classic cutoff mapping; the bottom of the range
        // lands a hair below 0.
        const float v = static_cast<float>(std::log(x + 290.0) / 3.940517 - 1.5169);
        return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    }
    case qFactor:
    case threshold:
        return static_cast<float>(x / 100.0);
    case gain:
        // Unity is 0.5 on the classic scale.
        return x <= -90.0 ? 0.0f : static_cast<float>(std::pow(10.0, x / 20.0) / 2.0);
    default:
        return 0.0f;
    }
}

}  // namespace controlport
