// A LADSPA control port as a host parameter: its range from the hints
// (scaled by the sample rate where hinted), its default, and the mapping
// between the 0..1 values hosts send and the port's own values.
#pragma once

#include <ladspa.h>

#include <string>

#include "plugin/Plugin.h"

class LadspaControl {
public:
    LadspaControl(const LADSPA_PortRangeHint& hint, double sampleRate);

    float lower() const { return lower_; }
    float upper() const { return upper_; }
    float defaultValue() const;
    // 0..1 to the port's value (as its display shows it) and back;
    // logarithmic where hinted (and the range allows), stepped for integer
    // and toggled ports.
    float portValue(float normalized) const;
    float normalized(float portValue) const;
    std::string display(float portValue) const;
    ParamInfo info() const;

private:
    bool logarithmic() const;

    int hints_;
    float lower_, upper_;
};
