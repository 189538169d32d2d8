// fxhost info: everything a host can learn about a plug-in.
#pragma once

#include <string>

#include "PluginSettings.h"

struct InfoOptions {
    std::string plugin;
    PluginSettings settings;  // applied before the parameters are listed
    bool raw = false;         // texts as the plug-in wrote them, blanks included
    bool json = false;
};

void info(const InfoOptions& options);

// "Zr58" for printable codes, else the hex value.
std::string fourCharText(int32_t code);
