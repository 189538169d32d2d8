/*
 * Checks and converts host port values: settle clamps a finite value to the parameter's range and
 * rounds enumerations, and classicValue converts it through the parameter table.
 */
#include "ControlPorts.h"

#include <cmath>

namespace controlport {

bool settle(std::uint32_t port, float value, float& settled) {
    if (port >= count || !std::isfinite(value))
        return false;
    const Parameter& p = parameters[port];
    float v = value < p.minimum ? p.minimum : (value > p.maximum ? p.maximum : value);
    if (p.enumeration)
        v = std::round(v);
    settled = v;
    return true;
}

float classicValue(std::uint32_t port, float settled) {
    // A port past the parameters gives 0.
    return port < count ? ::classicValue(static_cast<ParameterIndex>(port), settled) : 0.0f;
}

}  // namespace controlport
