// fxhost save-preset: a plug-in's state, after the usual settings, into a
// program or bank file.
#pragma once

#include <string>

#include "PluginSettings.h"

struct SavePresetOptions {
    std::string plugin;
    std::string output;  // .fxp or .fxb
    PluginSettings settings;
    bool quiet = false;
};

void savePresetCommand(const SavePresetOptions& options);
