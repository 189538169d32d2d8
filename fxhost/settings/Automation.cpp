/*
 * Turns --automate options into parameter curves applied while rendering. parseAutomation splits
 * one option into a name and time-ordered SECONDS:VALUE points. The Automation constructor
 * resolves the parameter and each value against the plug-in, converts times to frames and records
 * a description. apply, called with rising frame numbers, sets each parameter to its interpolated
 * or held value and sends only changes.
 */
#include "settings/Automation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "settings/PluginSettings.h"
#include "settings/ValueSearch.h"
#include "util/HostError.h"

namespace {

// Empty parts are kept: a,,b gives three parts, and an empty text gives one empty part. So every
// list of points has at least one entry.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

// The value a point names, with --param's rules.
float pointValue(Plugin& plugin, int index, const AutomationLane& lane, const std::string& text) {
    return resolveParamValue(plugin, index, text, "--automate " + lane.option, isDigits(lane.name));
}

// "Cutoff: 0 s 0.1 (104 Hz), 4 s 0.9 (9000 Hz)", from what the plug-in
// shows at each point; the parameter is put back afterwards.
std::string describeLane(Plugin& plugin, int index, const AutomationLane& l, const std::vector<float>& values,
                         bool jumps) {
    // Each point's value is set so the plug-in's own display text can be read, and the original
    // value is restored at the end.
    const float original = plugin.getParameter(index);
    std::string text = trimmed(plugin.paramName(index)) + (jumps ? " (jumps):" : ":");
    const std::string label = trimmed(plugin.paramLabel(index));
    for (size_t i = 0; i < values.size(); ++i) {
        plugin.setParameter(index, values[i]);
        char point[64];
        std::snprintf(point, sizeof point, "%s %g s %.6g", i ? "," : "", l.points[i].first,
                      static_cast<double>(values[i]));
        const std::string shown = trimmed(plugin.paramDisplay(index));
        text += point + std::string(" (") + shown + (label.empty() || shown.empty() ? "" : " " + label) + ")";
    }
    plugin.setParameter(index, original);
    return text;
}

}  // namespace

AutomationLane parseAutomation(const std::string& option) {
    const std::string thing = "--automate " + option;
    // The last = splits the name from the points, so a name may contain = but a value may not.
    const size_t eq = option.rfind('=');
    if (eq == std::string::npos)
        throw usageError(thing, "expected NAME=SECONDS:VALUE,SECONDS:VALUE,...");
    AutomationLane lane;
    lane.option = option;
    lane.name = trimmed(option.substr(0, eq));
    if (lane.name.empty())
        throw usageError(thing, "missing parameter name");
    double previous = 0;
    for (const std::string& point : split(option.substr(eq + 1), ',')) {
        const size_t colon = point.find(':');
        const std::string timeText = trimmed(point.substr(0, colon));
        const std::string value = colon == std::string::npos ? "" : trimmed(point.substr(colon + 1));
        if (colon == std::string::npos || timeText.empty() || value.empty())
            throw usageError(thing, "point '" + trimmed(point) + "' is not SECONDS:VALUE");
        char* end = nullptr;
        const double t = std::strtod(timeText.c_str(), &end);
        // The whole time text must parse: 1.5s and -1 are both refused.
        if (*end != '\0' || !std::isfinite(t) || t < 0)
            throw usageError(thing, "time '" + timeText + "' is not a number of seconds from 0");
        // Equal times are allowed and make a step: 1:0,1:1 jumps at one second.
        if (t < previous)
            throw usageError(thing, "times must not go back (" + timeText + " after a later one)");
        previous = t;
        lane.points.emplace_back(t, value);
    }
    return lane;
}

Automation::Automation(Plugin& plugin, const std::vector<AutomationLane>& lanes, double sampleRate) {
    for (const AutomationLane& l : lanes) {
        ParamAssignment a;
        a.option = l.option;
        a.name = l.name;
        a.optionName = "--automate";
        const int index = resolveParameter(plugin, a);
        // Choice parameters jump from point to point rather than glide. The lane starts searching
        // at its first point, with nothing sent yet.
        Lane lane{index, {}, {}, isChoiceParameter(plugin, index), 0, 0.0f, false};
        for (const auto& [seconds, text] : l.points) {
            // Seconds become fractional frames: 0.5 s at 44100 Hz is frame 22050.
            lane.frames.push_back(seconds * sampleRate);
            lane.values.push_back(pointValue(plugin, lane.index, l, text));
        }
        description_.push_back(describeLane(plugin, lane.index, l, lane.values, lane.jumps));
        lanes_.push_back(std::move(lane));
    }
}

void Automation::apply(Plugin& plugin, long long frame) {
    const double at = static_cast<double>(frame);
    for (Lane& lane : lanes_) {
        // Frames only go forward: the search goes on from where it stopped.
        size_t& next = lane.next;
        // Skips every point at or before this frame, so next ends on the first point still ahead.
        while (next < lane.frames.size() && lane.frames[next] <= at)
            ++next;
        float value;
        // Before the first point the first value holds, and after the last point the last value
        // holds. A lane always has a point, since parseAutomation refuses an empty list.
        if (next == 0) {
            value = lane.values.front();
        } else if (next == lane.frames.size() || lane.jumps) {
            value = lane.values[next - 1];
        } else {
            // Here frames[next-1] <= at < frames[next], so the divisor is never 0. With points at
            // 0 s 0.1 and 4 s 0.9 at 48000 Hz, frame 96000 gives 0.1 + 0.8 × 0.5 = 0.5.
            const double f0 = lane.frames[next - 1], f1 = lane.frames[next];
            const double v0 = lane.values[next - 1], v1 = lane.values[next];
            value = static_cast<float>(v0 + (v1 - v0) * (at - f0) / (f1 - f0));
        }
        // A value equal to the last one sent is not set again.
        if (!lane.anySent || value != lane.sent) {
            plugin.setParameter(lane.index, value);
            lane.sent = value;
            lane.anySent = true;
        }
    }
}
