// One LV2 plug-in instance behind fxhost's plug-in interface. The lilv
// instance is made by open(), which brings the sample rate LV2 wants at
// instantiation; before that the plug-in describes itself and keeps the
// control values it is given. Every call into the plug-in runs under the
// crash guard.
#pragma once

#include <lilv/lilv.h>

#include <memory>
#include <string>
#include <vector>

#include "plugin/Plugin.h"
#include "plugin/lv2/Lv2Features.h"
#include "plugin/lv2/Lv2Ports.h"

class Lv2Plugin : public Plugin {
public:
    // `path` names the plug-in in messages: the bundle or URI as given.
    Lv2Plugin(const LilvPlugin* plugin, std::string path);
    ~Lv2Plugin() override;

    const std::string& path() const override { return path_; }
    PluginIdentity identity() const override;
    int32_t uniqueId() const override { return 0; }
    int32_t version() const override;
    int32_t flags() const override { return 0; }
    std::vector<std::string> flagNames() const override { return {}; }
    int numInputs() const override { return static_cast<int>(audioIns_.size()); }
    int numOutputs() const override { return static_cast<int>(audioOuts_.size()); }

    int numParams() const override { return static_cast<int>(params_.size()); }
    std::string paramName(int index) const override { return param(index).name; }
    std::string paramSymbol(int index) const override { return param(index).symbol; }
    std::string paramLabel(int index) const override { return param(index).unit; }
    std::string paramDisplay(int index) const override;
    float getParameter(int index) const override;
    void setParameter(int index, float value) override;
    ParamInfo paramInfo(int index) const override;
    bool exactValue(int index, double number, float& value) override;

    int numPrograms() const override { return 0; }
    long long currentProgram() const override { return 0; }
    void setProgram(int) override {}
    std::string programName() const override { return {}; }
    void setProgramName(const std::string&) override {}

    bool keepsChunks() const override { return false; }
    bool getChunk(bool, std::vector<uint8_t>&) const override { return false; }
    void setChunk(const std::vector<uint8_t>&, bool) override {}
    bool hasOwnPresets() const override { return true; }
    void loadOwnPreset(const std::string& preset, bool force) override;
    int saveOwnPreset(const std::string& folder, const std::string& name) override;

    void open(double sampleRate, int blockSize) override;
    void resume() override;
    void suspend() override;
    bool canReplace() const override { return true; }
    bool canAccumulate() const override { return false; }
    void process(float** inputs, float** outputs, int frames, bool accumulate) override;
    bool takesMidi() const override { return midiPort_ >= 0; }
    void queueMidi(const MidiEvent* events, size_t count) override;
    int latency() const override;

private:
    const Lv2Port& param(int index) const { return ports_[params_[static_cast<size_t>(index)]]; }
    // The port of SYMBOL's value, for presets; null where it is no control input.
    float* controlBySymbol(const char* symbol);
    // Each control port's default, at the current rate.
    void setDefaults();
    void connectPorts();
    void prepareAtoms(int frames);

    const LilvPlugin* plugin_;
    std::string path_, name_;
    std::vector<Lv2Port> ports_;
    std::vector<size_t> params_, audioIns_, audioOuts_;  // indices into ports_
    int latencyPort_ = -1, midiPort_ = -1;
    std::vector<float> values_;  // each control port's value, by port index
    // A number a parameter was asked for exactly, and the 0..1 value that
    // stands for it: setting that value sets the number, not its rounding.
    struct Pinned {
        float value, number;
    };
    std::vector<Pinned> pinned_;  // by parameter; NaN for none
    double rate_ = 44100.0;
    int blockSize_ = 0;

    std::unique_ptr<Lv2Features> features_;
    LilvInstance* instance_ = nullptr;
    bool active_ = false, activated_ = false;
    std::vector<float> inputs_;                 // the inputs, copied: outputs never share their buffers
    std::vector<float> silence_, scratch_;      // CV inputs and outputs
    std::vector<std::vector<uint64_t>> atoms_;  // by port index; empty for other ports
    std::vector<MidiEvent> midi_;               // for the next block
    struct {
        uint32_t sequence, chunk, midiEvent;
    } urids_{};
};
