// From what the user typed to the plug-in it names. A path (with a '/', or
// a file or folder here) is taken as it is, LIBRARY:LABEL picking one plug-in
// of a LADSPA library; an LV2 URI too. A bare name is looked up in the
// folders of every format, or of `format`: one ending in .so or .lv2 as a
// file or bundle name (nothing is loaded for that; NAME.so:LABEL too),
// others as a name `list` shows (name, product, four-character ID, LADSPA
// label, file name with or without extension), case-insensitive, whole or
// as a unique part, whole matches winning. Several matches are a usage
// error listing them; none is an error naming the closest names.
#pragma once

#include <string>

#include "plugin/PluginFormat.h"

struct PluginArgument {
    PluginFormat format = PluginFormat::any;  // lv2 for bundles and URIs; any: the library's entry decides
    std::string file;                         // a library or LV2 bundle; empty for a URI
    std::string label;                        // the LADSPA label, if one was given
    std::string uri;                          // LV2

    // As one argument again: the path, path:label or the URI.
    std::string text() const;
};

PluginArgument resolvePlugin(const std::string& argument, PluginFormat format = PluginFormat::any);
