// The effect's six parameters, described once: what a classic host shows,
// what the LV2 Turtle declares (it is generated from this table), and the
// mappings between the classic 0..1 value and the value in the unit a
// user sees. Parameter i is LV2 control port i.
#pragma once

#include <cstdint>
#include <string_view>

enum ParameterIndex : int32_t {
    filterTypeIndex = 0,
    cutoffIndex,
    qFactorIndex,
    distoTypeIndex,
    thresholdIndex,
    gainIndex,
};

constexpr int32_t parameterCount = 6;

struct Parameter {
    const char* name;            // as classic hosts show it, blanks included
    const char* label;           // the classic unit text, eight characters
    const char* symbol;          // the LV2 port symbol
    const char* unit;            // the LV2 unit (units: vocabulary), or null
    const char* const* choices;  // choiceCount texts, or null
    int32_t choiceCount;
    float classicDefault;  // the default program's value, 0..1
    // The LV2 range and default, in the user's unit; their ends map to the
    // ends of the classic range and the default to classicDefault.
    float minimum, maximum, lv2Default;
    bool integer, enumeration, logarithmic;
};

inline constexpr const char* filterTypeNames[] = {"low pass", "high pass", "band pass", "notch"};
inline constexpr const char* distortionTypeNames[] = {"soft", "fuzz atan", "fuzz exp", "anarchik"};

inline constexpr Parameter parameters[parameterCount] = {
    {" Filter Type ", "        ", "filter_type", nullptr, filterTypeNames, 4, 0.0f, 0.0f, 3.0f, 0.0f, true, true,
     false},
    {" Cutoff ", "   Hz   ", "cutoff", "hz", nullptr, 0, 1.0f, 104.4f, 20000.08f, 20000.08f, false, false, true},
    {" Q Factor ", "   %    ", "q_factor", "pc", nullptr, 0, 0.7f, 1.0f, 100.0f, 70.0f, false, false, false},
    {" Disto Type ", "        ", "disto_type", nullptr, distortionTypeNames, 4, 0.0f, 0.0f, 3.0f, 0.0f, true, true,
     false},
    {" Threshold ", "   %    ", "threshold", "pc", nullptr, 0, 0.0f, 0.0f, 100.0f, 0.0f, false, false, false},
    {" Gain ", "   dB   ", "gain", "db", nullptr, 0, 0.5f, -90.0f, 6.0206f, 0.0f, false, false, false},
};

// The name without the blanks around it, as LV2 hosts show it.
constexpr std::string_view plainName(const Parameter& p) {
    std::string_view name = p.name;
    name.remove_prefix(name.find_first_not_of(' '));
    name.remove_suffix(name.size() - 1 - name.find_last_not_of(' '));
    return name;
}

// Each choice owns an equal part of 0..1: 0.25 for four.
constexpr float choiceStep(const Parameter& p) { return 1.0f / static_cast<float>(p.choiceCount); }

// The output gain factor at the top of the classic gain range; 0.5 is unity.
constexpr float fullScaleGain = 2.0f;

// Classic value to the user's unit, as the display and the signal chain
// take it: the choice's number, Hz, percent or dB. Cutoffs beyond 0..1 are
// taken at the nearer end.
float userValue(ParameterIndex index, float classic);

// A value in the user's unit, within the LV2 range, to the classic value,
// in double arithmetic rounded to float once.
float classicValue(ParameterIndex index, float user);

// Cutoff value to filter frequency in Hz: about 104.4 Hz at 0, 20000 Hz at 1.
float cutoffToHz(float x);

// Highest filter frequency at a design rate: the same fraction of the
// rate that cutoffToHz(1) is of 44100 Hz, so it stays below Nyquist at
// every rate. At 44100 it lies above cutoffToHz(1) and never applies.
float maximumCutoffHz(float rate);

// Threshold value to the drive of both fuzz stages; jumps from 57.75 to
// just above 100 past 0.75.
float thresholdToDrive(float t);

// Whole-number text, magnitude rounded half away from zero, no sign.
// Writes at most eight characters and a terminator.
void roundedToString(float value, char* text);
