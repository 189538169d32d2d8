// The LV2 plug-ins of some bundles, as lilv reads their Turtle: no plug-in
// code runs, so no child process is needed.
#pragma once

#include <string>
#include <vector>

#include "plugin/PluginScan.h"

// One entry per plug-in the bundles describe, in URI order.
std::vector<ScannedPlugin> listLv2Plugins(const std::vector<std::string>& bundles);
