// A plug-in library opened with dlopen. Each call of instantiate() asks the
// entry point for a new, independent effect.
#pragma once

#include <string>

#include "PluginInstance.h"

class PluginLibrary {
public:
    explicit PluginLibrary(std::string path);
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
