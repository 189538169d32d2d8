// The options every command that loads a plug-in shares: --preset,
// --program and --param, as typed, and their way into PluginSettings;
// --format, and the PLUGIN argument's way to the plug-in it names.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "plugin/PluginFormat.h"
#include "settings/PluginSettings.h"
#include "util/HostError.h"

struct SettingsArgs {
    std::vector<std::string> presets, programs, params;
    PluginFormat format = PluginFormat::any;
};

// The PLUGIN argument's help.
extern const char* const kPluginArgumentHelp;

// `force`, where given, gets -f/--force for loading another plug-in's preset.
void addSettingsOptions(CLI::App* cmd, SettingsArgs& args, bool* force);

// --format classic|lv2|ladspa into `format`.
void addFormatOption(CLI::App* cmd, PluginFormat& format);

// A PLUGIN argument as the path, path:label or URI it names (bare names
// looked up in the folders of `format`).
std::string namedPlugin(const std::string& argument, PluginFormat format);

// Each option into the settings `target` picks for it (it may take a
// prefix off the option's text): PluginSettings& (std::string& option,
// const char* optionName).
template <class Target>
void routeSettings(const SettingsArgs& args, Target target) {
    for (std::string f : args.presets) {
        PluginSettings& s = target(f, "--preset");
        if (!s.preset.empty())
            throw usageError("--preset " + f, "one preset per plug-in (" + s.preset + " came first)");
        s.preset = f;
    }
    for (std::string p : args.programs) {
        PluginSettings& s = target(p, "--program");
        if (!s.program.empty())
            throw usageError("--program " + p, "one program per plug-in (" + s.program + " came first)");
        s.program = p;
    }
    for (std::string p : args.params)
        target(p, "--param").params.push_back(parseParamAssignment(p));
}

// All into one plug-in's settings.
void routeSettings(const SettingsArgs& args, PluginSettings& settings);
