// A plug-in library opened with dlopen. Each call of instantiate() asks the
// entry point for a new, independent effect.
#pragma once

#include <string>

#include "HostError.h"
#include "PluginInstance.h"

// A library that loads but exports no entry: not a plug-in at all.
class NotAPluginError : public HostError {
public:
    using HostError::HostError;
};

class PluginLibrary {
public:
    // A bare name not found here is looked up in the plug-in folders.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    PluginInstance instantiate() const;
    const std::string& path() const { return path_; }

private:
    using EntryProc = AEffect* (*)(audioMasterCallback);
    std::string path_;
    void* handle_ = nullptr;
    EntryProc entry_ = nullptr;
};
