// fxhost analyze: measures a plug-in as a black box and plots the results.
#pragma once

#include <string>

#include "settings/PluginSettings.h"

struct AnalyzeOptions {
    std::string plugin;
    PluginSettings settings;
    int sampleRate = 44100;
    double levelDb = -20;  // the stepped sines of the magnitude response, dBFS
    std::string outDir;
    bool quiet = false;
};

void analyze(const AnalyzeOptions& options);
