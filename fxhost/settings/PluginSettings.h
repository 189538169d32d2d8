// What the user asked to set on a plug-in: a preset file, a program and
// parameter values, as given on the command line, checked against the
// plug-in once it is loaded. Each plug-in instance gets its settings
// through applySettings alone.
#pragma once

#include <string>
#include <vector>

#include "plugin/Plugin.h"
#include "util/Text.h"

struct ParamAssignment {
    std::string option;                  // as typed, for messages
    std::string name;                    // a parameter name, or an index in decimal
    std::string value;                   // a host value 0..1, or a value as the plug-in shows it
    std::string optionName = "--param";  // the option it came with, for messages
};

struct PluginSettings {
    std::string preset;        // a program (.fxp) or bank (.fxb) file; empty: none
    bool forcePreset = false;  // load a preset made for another plug-in
    std::string program;       // an index or a program name; empty: leave the plug-in's choice
    std::vector<ParamAssignment> params;
};

// What a parameter was set to, for the summary.
struct AppliedParam {
    int index;
    float value;
    std::string name, display, label;
};

// What applySettings did, for the summary: the values after the preset,
// the program selected (-1 for none) and each parameter.
struct AppliedSettings {
    std::vector<AppliedParam> preset;  // every parameter as the preset left it
    int program = -1;
    std::string programName;
    std::vector<AppliedParam> params;
};

// "Cutoff = 0.379 (1000 Hz)": the value sent and what the plug-in shows.
std::string appliedText(const AppliedParam& applied);

// NAME=VALUE; throws a usage error where either is missing.
ParamAssignment parseParamAssignment(const std::string& option);

// True for a decimal index: such parameters take bare raw values.
bool isDigits(const std::string& text);

// The parameter NAME means: a decimal index, or the one parameter of that
// name (trimmed, case and inner blanks aside). Throws a usage error when
// none fits or several do.
int resolveParameter(Plugin& plugin, const ParamAssignment& assignment);

// The program TEXT means: an index, or the one program of that name.
int resolveProgram(Plugin& plugin, const std::string& text);

// Preset first, then the program, then the parameters in the order given.
AppliedSettings applySettings(Plugin& plugin, const PluginSettings& settings);

// "program 3, Cutoff=1000 Hz": the settings in a few words, for titles.
std::string describeSettings(const PluginSettings& settings);
