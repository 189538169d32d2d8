// What a plug-in says about itself when a host asks beyond the record: its
// name, vendor and product. Later plug-ins answer these requests; older
// ones (ours among them) do not, and the texts stay empty. Texts come as
// the plug-in wrote them, blanks included.
#pragma once

#include <string>

#include "PluginInstance.h"

struct PluginIdentity {
    std::string name, vendor, product;
};

PluginIdentity askIdentity(const PluginInstance& plugin);
