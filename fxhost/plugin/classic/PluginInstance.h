// One live effect: owns the record from the entry call until effClose.
#pragma once

#include <string>

#include "AEffect.h"

class PluginInstance {
public:
    PluginInstance(AEffect* effect, std::string path) : effect_(effect), path_(std::move(path)) {}
    ~PluginInstance();
    PluginInstance(PluginInstance&& other) noexcept;
    PluginInstance& operator=(PluginInstance&&) = delete;
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    AEffect& record() const { return *effect_; }
    const std::string& path() const { return path_; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) const;

    int numInputs() const { return effect_->numInputs; }
    int numOutputs() const { return effect_->numOutputs; }
    int numParams() const { return effect_->numParams; }
    int numPrograms() const { return effect_->numPrograms; }
    bool canReplace() const;

    void setParameter(int index, float value) const;
    float getParameter(int index) const;
    std::string paramName(int index) const { return text(effGetParamName, index); }
    std::string paramLabel(int index) const { return text(effGetParamLabel, index); }
    std::string paramDisplay(int index) const { return text(effGetParamDisplay, index); }
    std::string programName() const { return text(effGetProgramName, 0); }

    // open, sample rate, block size: the order a host announces itself in.
    void open(float sampleRate, int blockSize) const;
    void resume() const { dispatch(effMainsChanged, 0, 1); }
    void suspend() const { dispatch(effMainsChanged, 0, 0); }

    // Replacing mode, or accumulating onto outputs the caller has zeroed.
    void run(float** inputs, float** outputs, int frames, bool accumulate) const;

    // The delay the plug-in reports now, in frames. Many plug-ins set it
    // only once they are switched on and have processed audio.
    int initialDelay() const { return effect_->initialDelay > 0 ? effect_->initialDelay : 0; }
    // Switches an opened plug-in on, runs one block of silence, and reads
    // the delay it then reports; switched off again afterwards.
    int runningDelay(int blockSize) const;

private:
    std::string text(int32_t opcode, int32_t index) const;

    AEffect* effect_;
    std::string path_;
};
