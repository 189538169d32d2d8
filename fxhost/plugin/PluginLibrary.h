// A plug-in file, opened: it makes as many independent instances as asked.
// Instances must go before their library.
#pragma once

#include <memory>
#include <string>

#include "plugin/Plugin.h"
#include "plugin/PluginFormat.h"
#include "util/HostError.h"

// A library that loads but is no plug-in of any format fxhost knows (a
// plug-in's helper library, say).
class NotAPluginError : public HostError {
public:
    using HostError::HostError;
};

class PluginLibrary {
public:
    virtual ~PluginLibrary() = default;
    PluginLibrary() = default;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    virtual const std::string& path() const = 0;
    virtual std::unique_ptr<Plugin> instantiate() const = 0;
};

// Opens the plug-in a command-line argument names: a path to a library
// (LIBRARY:LABEL for one plug-in of a LADSPA library), an LV2 bundle or
// URI, or a bare name looked up in the plug-in folders of `format`
// (plugin/PluginLookup.h).
std::unique_ptr<PluginLibrary> openPluginLibrary(const std::string& argument, PluginFormat format = PluginFormat::any);

// The format of a library file by the entry it exports: ladspa for
// 'ladspa_descriptor', classic otherwise (its loader says what is wrong).
// Loads the library.
PluginFormat libraryFormat(const std::string& file);
