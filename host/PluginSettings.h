// What the user asked to set on a plug-in: a program and parameter values,
// as given on the command line, checked before and after loading.
#pragma once

#include <string>
#include <vector>

#include "PluginInstance.h"

struct ParamAssignment {
    std::string option;  // as typed, for messages
    std::string name;    // a parameter name, or an index in decimal
    float value = 0.0f;
};

struct PluginSettings {
    int program = -1;  // -1: leave the plug-in's own choice
    std::vector<ParamAssignment> params;
};

// NAME=VALUE with VALUE in 0..1; throws a usage error otherwise.
ParamAssignment parseParamAssignment(const std::string& option);

// Index of the parameter NAME means: a decimal index, or a name compared
// trimmed and without regard to case. Throws a usage error when none fits.
int resolveParameter(const PluginInstance& plugin, const ParamAssignment& assignment);

// Program first, then the parameters in the order given.
void applySettings(const PluginInstance& plugin, const PluginSettings& settings);

std::string trimmed(const std::string& text);
