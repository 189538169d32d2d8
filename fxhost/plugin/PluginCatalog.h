// Every plug-in fxhost can find, of every format: libraries scanned in
// child processes (plugin/PluginScan.h), LV2 bundles read by lilv.
#pragma once

#include <string>
#include <vector>

#include "plugin/PluginFormat.h"
#include "plugin/PluginScan.h"

struct CatalogRequest {
    std::vector<std::string> folders;  // empty: each format's usual folders
    PluginFormat format = PluginFormat::any;
    int timeoutSeconds = 10;
};

struct Catalog {
    std::vector<ScannedPlugin> entries;  // of the format asked for, and the libraries that failed
    std::vector<std::string> folders;    // where it looked
};

// Throws HostError for a named folder that does not exist.
Catalog catalogPlugins(const CatalogRequest& request);
