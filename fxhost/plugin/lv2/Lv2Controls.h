// A control port through fxhost's 0..1 parameter value: over the port's
// range, logarithmic where the port says, in even steps for switches,
// whole numbers and enumerations; and the value as a user reads it.
#pragma once

#include <string>

#include "plugin/Plugin.h"
#include "plugin/lv2/Lv2Ports.h"

// The value the port gets for X (0..1) at RATE.
float controlValue(const Lv2Port& port, double rate, float x);
// Where VALUE lies in 0..1; the inverse of controlValue.
float controlPosition(const Lv2Port& port, double rate, float value);
// The scale point's label where VALUE has one, else the number.
std::string controlDisplay(const Lv2Port& port, float value);
ParamInfo controlInfo(const Lv2Port& port, double rate);
// Whether the port takes VALUE as it is: one of its steps, or within its
// range.
bool controlTakes(const Lv2Port& port, double rate, float value);
