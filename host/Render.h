// fxhost render: a sound file (or the demo signal) through a plug-in into
// a new sound file.
#pragma once

#include <string>

#include "PluginSettings.h"

struct RenderOptions {
    std::string plugin;
    std::string input;  // empty: the built-in demo signal
    std::string output;
    PluginSettings settings;
    int blockSize = 512;
    bool accumulate = false;
    double tailSeconds = 0.0;
    int bits = 0;  // 0: 32-bit float where the container allows
    bool quiet = false;
    bool force = false;  // let the demo signal replace an existing OUT
};

void render(const RenderOptions& options);
