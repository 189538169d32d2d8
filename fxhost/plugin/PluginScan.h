// Scanning plug-in libraries for a listing. Each is loaded in a child
// process of its own: a plug-in that crashes or hangs while it is loaded
// takes only that child with it, and the listing goes on. A LADSPA library
// gives one entry per plug-in in it. What an earlier scan found of files
// unchanged since comes from the cache (plugin/ScanCache.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/Plugin.h"
#include "plugin/PluginFormat.h"

struct ScannedPlugin {
    PluginFormat format = PluginFormat::any;  // any: the scan failed before the format was known
    std::string path;                         // the library, or an LV2 bundle
    std::string label;                        // LADSPA
    std::string uri;                          // LV2
    std::string error;                        // why it could not be scanned; empty if it was
    bool notAPlugin = false;                  // a library without entry, such as a plug-in's helper
    int32_t uniqueID = 0, version = 0, flags = 0;
    int inputs = 0, outputs = 0, params = 0, programs = 0;
    PluginIdentity identity;  // trimmed

    // What opens it: the path, path:label or the URI.
    std::string argument() const;
};

// Scans every path, `jobs` children at a time; a child that has not
// answered after `timeoutSeconds` is killed. Results in the order given,
// the plug-ins of one library in its order.
std::vector<ScannedPlugin> scanPlugins(const std::vector<std::string>& paths, int jobs, int timeoutSeconds);
