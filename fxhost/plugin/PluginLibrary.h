// A plug-in file, opened: it makes as many independent instances as asked.
// Instances must go before their library.
#pragma once

#include <memory>
#include <string>

#include "plugin/Plugin.h"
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

// Opens the plug-in a command-line argument names: a path, or a bare name
// looked up in the plug-in folders.
std::unique_ptr<PluginLibrary> openPluginLibrary(const std::string& argument);
