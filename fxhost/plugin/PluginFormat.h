// The plug-in formats fxhost knows, by the names the command line uses.
#pragma once

#include <string>

enum class PluginFormat { any, classic, lv2, ladspa };

inline const char* formatName(PluginFormat f) {
    switch (f) {
    case PluginFormat::classic:
        return "classic";
    case PluginFormat::lv2:
        return "lv2";
    case PluginFormat::ladspa:
        return "ladspa";
    default:
        return "any";
    }
}

// True where `f` is `wanted`, or nothing was asked for.
inline bool formatWanted(PluginFormat wanted, PluginFormat f) { return wanted == PluginFormat::any || wanted == f; }
