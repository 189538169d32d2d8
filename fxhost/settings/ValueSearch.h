// Values as the plug-in shows them: the 0..1 value a host sends, found from
// what the user read on the plug-in ("1000 Hz", "fuzz exp", "-6 dB").
#pragma once

#include <string>

#include "plugin/Plugin.h"

// The value to send for TEXT. A bare number from 0 to 1 is that value; a
// number the plug-in takes as it is (Plugin::exactValue) is that number.
// Anything else is looked for among the plug-in's own display texts: a
// number (with or without a unit, "1 kHz" for a parameter shown in Hz) by
// bisection between the values whose displays enclose it, taking the middle
// of the values that show it, or the nearest the plug-in can show; a word
// by the values that show exactly that word. The parameter is left as it
// was. Where nothing fits, throws a usage error naming THING (default
// "NAME=TEXT") with the texts the parameter does show.
float resolveParamValue(Plugin& plugin, int index, const std::string& text, const std::string& thing = "");
