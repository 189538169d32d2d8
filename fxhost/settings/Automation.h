// Parameters moved over time: --automate "NAME=T:V,T:V,..." with T in
// seconds, linear between the points (a choice parameter jumps from value
// to value at the points), the first value held before the first point
// and the last after the last.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "plugin/Plugin.h"

struct AutomationLane {
    std::string option;                                  // as typed, for messages
    std::string name;                                    // a parameter name, or an index in decimal
    std::vector<std::pair<double, std::string>> points;  // seconds, value as --param takes it
};

// Checks the shape only (names and values need the plug-in); throws a
// usage error for a malformed option.
AutomationLane parseAutomation(const std::string& option);

// A plug-in's lanes resolved against it. Each instance driven needs its own
// copy: it remembers what it last sent.
class Automation {
public:
    Automation() = default;
    Automation(Plugin& plugin, const std::vector<AutomationLane>& lanes, double sampleRate);

    bool empty() const { return lanes_.empty(); }
    // Sends each automated parameter its value at `frame` where it changed.
    void apply(Plugin& plugin, long long frame);
    // One line per lane for the log: "Cutoff: 0 s 0.1 (104 Hz), 4 s ...".
    const std::vector<std::string>& description() const { return description_; }

private:
    struct Lane {
        int index;
        std::vector<double> frames;
        std::vector<float> values;
        bool jumps;   // a choice: each value holds until the next point
        size_t next;  // the first point after the last frame applied
        float sent;
        bool anySent;
    };
    std::vector<Lane> lanes_;
    std::vector<std::string> description_;
};
