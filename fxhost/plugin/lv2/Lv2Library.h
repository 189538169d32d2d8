// An LV2 plug-in named by its bundle folder or its URI.
#pragma once

#include <lilv/lilv.h>

#include <memory>
#include <string>

#include "plugin/PluginLibrary.h"

class Lv2Library : public PluginLibrary {
public:
    // A bundle with several plug-ins, or a URI no bundle on LV2_PATH
    // declares, is a usage error; a plug-in that requires a feature fxhost
    // lacks is refused here.
    explicit Lv2Library(const std::string& argument);

    std::unique_ptr<Plugin> instantiate() const override;
    const std::string& path() const override { return path_; }

private:
    std::string path_;
    const LilvPlugin* plugin_ = nullptr;
};
