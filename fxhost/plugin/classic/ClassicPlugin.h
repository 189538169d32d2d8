// One live effect of the classic interface: owns the record from the entry
// call until effClose. Every call into the plug-in runs under the crash
// guard, named as the interface names it.
#pragma once

#include <string>

#include "AEffect.h"
#include "plugin/Plugin.h"
#include "plugin/classic/ClassicEvents.h"

// One effect record behind the Plugin interface. Header queries read record fields directly, while
// names, programs and state go through dispatch() opcodes.
class ClassicPlugin : public Plugin {
public:
    // The record comes from the library's entry call. The destructor sends effClose through it, so
    // it must stay valid for this object's whole life.
    ClassicPlugin(AEffect* effect, std::string path) : effect_(effect), path_(std::move(path)) {}
    ~ClassicPlugin() override;

    const std::string& path() const override { return path_; }
    PluginIdentity identity() const override;
    int32_t uniqueId() const override { return effect_->uniqueID; }
    int32_t version() const override { return effect_->version; }
    int32_t flags() const override { return effect_->flags; }
    std::vector<std::string> flagNames() const override;
    int numInputs() const override { return effect_->numInputs; }
    int numOutputs() const override { return effect_->numOutputs; }

    int numParams() const override { return effect_->numParams; }
    std::string paramName(int index) const override { return text(effGetParamName, index); }
    std::string paramLabel(int index) const override { return text(effGetParamLabel, index); }
    std::string paramDisplay(int index) const override { return text(effGetParamDisplay, index); }
    float getParameter(int index) const override;
    void setParameter(int index, float value) override;

    int numPrograms() const override { return effect_->numPrograms; }
    // The dispatcher's intptr_t result comes back widened as the current program index.
    long long currentProgram() const override { return dispatch(effGetProgram); }
    void setProgram(int index) override { dispatch(effSetProgram, 0, index); }
    std::string programName() const override { return text(effGetProgramName, 0); }
    void setProgramName(const std::string& name) override;

    // The program-chunks flag tells whether getChunk and setChunk carry the plug-in's state.
    bool keepsChunks() const override { return (effect_->flags & effFlagsProgramChunks) != 0; }
    bool getChunk(bool program, std::vector<uint8_t>& chunk) const override;
    void setChunk(const std::vector<uint8_t>& chunk, bool program) override;

    // open, sample rate, block size: the order a host announces itself in.
    void open(double sampleRate, int blockSize) override;
    // effMainsChanged with value 1 switches processing on; suspend sends 0 to switch it off.
    void resume() override { dispatch(effMainsChanged, 0, 1); }
    void suspend() override { dispatch(effMainsChanged, 0, 0); }
    bool canReplace() const override;
    // Accumulating needs only the process pointer, while canReplace also needs the can-replacing
    // flag.
    bool canAccumulate() const override { return effect_->process != nullptr; }
    void process(float** inputs, float** outputs, int frames, bool accumulate) override;
    bool takesMidi() const override;
    // Events wait in events_ until the next process() call, which sends them and then empties the
    // queue.
    void queueMidi(const MidiEvent* events, size_t count) override { events_.fill(events, count); }
    // A negative reported delay counts as 0 frames.
    int latency() const override { return effect_->initialDelay > 0 ? effect_->initialDelay : 0; }

private:
    // The defaults let most opcodes be sent with just the opcode. Each call runs under the crash
    // guard under the opcode's name.
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) const;
    // Reads a string answer into a zeroed 512-byte buffer whose last byte is forced to NUL.
    std::string text(int32_t opcode, int32_t index) const;

    AEffect* effect_;
    std::string path_;
    // Holds the MIDI queued since the last process() call.
    classic::EventQueue events_;
};
