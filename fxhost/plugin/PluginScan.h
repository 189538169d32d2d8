// Scanning plug-in libraries for a listing. Each is loaded in a child
// process of its own: a plug-in that crashes or hangs while it is loaded
// takes only that child with it, and the listing goes on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/Plugin.h"

struct ScannedPlugin {
    std::string path;
    std::string error;        // why it could not be scanned; empty if it was
    bool notAPlugin = false;  // a library without entry, such as a plug-in's helper
    int32_t uniqueID = 0, version = 0, flags = 0;
    int inputs = 0, outputs = 0, params = 0, programs = 0;
    PluginIdentity identity;  // trimmed
};

// Scans every path, `jobs` children at a time; a child that has not
// answered after `timeoutSeconds` is killed. Results in the order given.
std::vector<ScannedPlugin> scanPlugins(const std::vector<std::string>& paths, int jobs, int timeoutSeconds);
