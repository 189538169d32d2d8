// A library of the classic interface, opened with dlopen. Each call of
// instantiate() asks the entry point for a new, independent effect.
#pragma once

#include <memory>
#include <string>

#include "AEffect.h"
#include "plugin/PluginLibrary.h"

class ClassicLibrary : public PluginLibrary {
public:
    // `path` as found (plugin/PluginSearch.h).
    explicit ClassicLibrary(std::string path);
    ~ClassicLibrary() override;

    std::unique_ptr<Plugin> instantiate() const override;
    const std::string& path() const override { return path_; }

private:
    using EntryProc = AEffect* (*)(audioMasterCallback);
    std::string path_;
    void* handle_ = nullptr;
    EntryProc entry_ = nullptr;
};
