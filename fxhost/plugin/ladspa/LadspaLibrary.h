// A LADSPA library, opened with dlopen, and the one plug-in of it a label
// picks. Each call of instantiate() makes a new, independent instance.
#pragma once

#include <ladspa.h>

#include <memory>
#include <string>
#include <vector>

#include "plugin/PluginLibrary.h"

class LadspaLibrary : public PluginLibrary {
public:
    // `label` may be empty where the library holds one plug-in; otherwise
    // a usage error lists the labels.
    LadspaLibrary(std::string file, const std::string& label);
    ~LadspaLibrary() override;

    std::unique_ptr<Plugin> instantiate() const override;
    // The library and the label: what opens this plug-in again.
    const std::string& path() const override { return path_; }
    // Every label in the library, in its order.
    static std::vector<std::string> labelsIn(const std::string& file);

private:
    // Loads the library and reads its descriptors; picks none.
    explicit LadspaLibrary(std::string file);

    std::string file_, path_;
    void* handle_ = nullptr;
    std::vector<std::string> labels_;
    std::vector<const LADSPA_Descriptor*> all_;
    const LADSPA_Descriptor* descriptor_ = nullptr;
};
