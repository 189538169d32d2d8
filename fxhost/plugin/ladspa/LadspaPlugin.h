// One LADSPA plug-in of a library. The format makes an instance only once
// the sample rate is known, so until open() the parameters live here and
// reach the instance through its connected control ports. Every call into
// the plug-in runs under the crash guard, named as the format names it.
#pragma once

#include <ladspa.h>

#include <string>
#include <vector>

#include "plugin/Plugin.h"
#include "plugin/ladspa/LadspaControl.h"

class LadspaPlugin : public Plugin {
public:
    // `path` is the argument that opens it again: the library, ":" and the
    // label.
    LadspaPlugin(const LADSPA_Descriptor* descriptor, std::string path);
    ~LadspaPlugin() override;

    const std::string& path() const override { return path_; }
    PluginIdentity identity() const override;
    int32_t uniqueId() const override { return static_cast<int32_t>(descriptor_->UniqueID); }
    int32_t version() const override { return 0; }
    int32_t flags() const override { return static_cast<int32_t>(descriptor_->Properties); }
    std::vector<std::string> flagNames() const override;
    int numInputs() const override { return static_cast<int>(audioIns_.size()); }
    int numOutputs() const override { return static_cast<int>(audioOuts_.size()); }

    int numParams() const override { return static_cast<int>(params_.size()); }
    std::string paramName(int index) const override;
    std::string paramLabel(int) const override { return {}; }
    std::string paramDisplay(int index) const override;
    float getParameter(int index) const override;
    void setParameter(int index, float value) override;
    ParamInfo paramInfo(int index) const override;

    int numPrograms() const override { return 0; }
    long long currentProgram() const override { return 0; }
    void setProgram(int) override {}
    std::string programName() const override { return {}; }
    void setProgramName(const std::string&) override {}

    bool keepsChunks() const override { return false; }
    bool getChunk(bool, std::vector<uint8_t>&) const override { return false; }
    void setChunk(const std::vector<uint8_t>&, bool) override {}

    void open(double sampleRate, int blockSize) override;
    void resume() override;
    void suspend() override;
    bool canReplace() const override { return descriptor_->run != nullptr; }
    bool canAccumulate() const override;
    void process(float** inputs, float** outputs, int frames, bool accumulate) override;
    int latency() const override;

private:
    bool valid(int index) const { return index >= 0 && index < numParams(); }
    void connect(unsigned long port, LADSPA_Data* data);

    const LADSPA_Descriptor* descriptor_;
    std::string path_;
    LADSPA_Handle handle_ = nullptr;
    bool active_ = false, everActive_ = false;
    double sampleRate_ = 44100.0;
    std::vector<unsigned long> params_, audioIns_, audioOuts_;  // port numbers
    std::vector<LadspaControl> controls_;                       // one per parameter
    std::vector<LADSPA_Data> values_;                           // one per port; audio ports' unused
    long latencyPort_ = -1;
};
