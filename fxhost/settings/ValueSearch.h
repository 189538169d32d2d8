// Values as the plug-in shows them: the 0..1 value a host sends, found from
// what the user read on the plug-in ("1000 Hz", "fuzz exp", "-6 dB").
#pragma once

#include <string>

#include "plugin/Plugin.h"

// The value to send for TEXT. "raw:X" is X, from 0 to 1, as hosts send it;
// so is a bare number from 0 to 1 where BAREISRAW (parameters given by
// index). A number the plug-in takes as it is (Plugin::exactValue: an LV2
// port's value) is that number. Otherwise a bare number from 0 to 1 is
// refused where it also reads as a value the plug-in shows that means
// something else (Gain=0: raw 0 is -inf dB, shown 0 dB); where only one
// reading exists or both show the same, it is taken. Anything else is
// looked for among the plug-in's own display texts: a
// number (with or without a unit, "1 kHz" for a parameter shown in Hz) by
// bisection between the values whose displays enclose it, taking the middle
// of the values that show it, or the nearest the plug-in can show; a word
// by the values that show exactly that word. The parameter is left as it
// was. Where nothing fits, throws a usage error naming THING (default
// "NAME=TEXT") with the texts the parameter does show.
float resolveParamValue(Plugin& plugin, int index, const std::string& text, const std::string& thing = "",
                        bool bareIsRaw = false);

// A parameter whose values are choices: one the format calls stepped, or
// one that shows only words, or 2 to 8 different texts. Automation
// jumps between such values instead of sweeping through the ones between.
bool isChoiceParameter(Plugin& plugin, int index);
