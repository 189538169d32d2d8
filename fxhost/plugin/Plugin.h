// What fxhost's commands know of a plug-in, whatever its format: a library
// that makes instances, and an instance to describe, set, run and save.
// A format (classic/ for the classic native interface) implements both;
// only plugin/PluginLibrary.cpp knows which formats there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a plug-in says about itself beyond its counts, as it wrote it
// (blanks included); empty where it does not say.
struct PluginIdentity {
    std::string name, vendor, product;
    std::string uri;  // where the format names plug-ins by URI (LV2)
};

// A short message for an instrument, at a frame of the next block.
struct MidiEvent {
    int frame;
    uint8_t data[3];
};
// The most events one process call gets: hosts cut blocks shorter rather
// than send more, so formats keep fixed buffers.
constexpr size_t kMaxMidiPerBlock = 512;

// What a format says of a parameter beyond its texts. The classic
// interface says none of it, so its plug-ins keep these defaults.
struct ParamInfo {
    bool stepped = false;  // only some values mean something: choices, whole numbers, switches
    int steps = 0;         // how many values, where the format says (2 for a switch)
    std::string unit;      // as the format names it ("Hz", "dB"); empty where unsaid
};

class Plugin {
public:
    virtual ~Plugin() = default;
    Plugin() = default;
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Describe. Texts come as the plug-in wrote them, blanks included.
    virtual const std::string& path() const = 0;
    virtual PluginIdentity identity() const = 0;
    virtual int32_t uniqueId() const = 0;
    virtual int32_t version() const = 0;
    // The format's flag bits, and a name for each bit that is set.
    virtual int32_t flags() const = 0;
    virtual std::vector<std::string> flagNames() const = 0;
    virtual int numInputs() const = 0;
    virtual int numOutputs() const = 0;

    // Parameters: values from 0 to 1, as hosts send them.
    virtual int numParams() const = 0;
    virtual std::string paramName(int index) const = 0;
    virtual std::string paramLabel(int index) const = 0;
    virtual std::string paramDisplay(int index) const = 0;
    virtual float getParameter(int index) const = 0;
    virtual void setParameter(int index, float value) = 0;
    virtual ParamInfo paramInfo(int /*index*/) const { return {}; }
    // A second name --param takes, where the format has one (an LV2 port
    // symbol); empty where it has none.
    virtual std::string paramSymbol(int /*index*/) const { return {}; }
    // Where the format takes a parameter's number as it is (an LV2 control
    // port): the value that sets it to exactly NUMBER, in the unit of its
    // label. False where NUMBER is none it takes, or the format has no such
    // numbers; the display search then finds the value.
    virtual bool exactValue(int /*index*/, double /*number*/, float& /*value*/) { return false; }

    // Programs. The plug-in names only its current one. currentProgram is
    // what the plug-in answers, which may be out of range.
    virtual int numPrograms() const = 0;
    virtual long long currentProgram() const = 0;
    virtual void setProgram(int index) = 0;
    virtual std::string programName() const = 0;
    virtual void setProgramName(const std::string& name) = 0;

    // State: one opaque chunk for the current program or for all, where
    // the plug-in keeps one; otherwise the parameter values are the state.
    virtual bool keepsChunks() const = 0;
    // False where the plug-in gives none.
    virtual bool getChunk(bool program, std::vector<uint8_t>& chunk) const = 0;
    virtual void setChunk(const std::vector<uint8_t>& chunk, bool program) = 0;
    // Presets in the format's own files (LV2 preset bundles) beside the
    // program and bank files. Loading takes a preset's name or URI, or its
    // file or bundle, and refuses another plug-in's unless FORCE; saving
    // writes a bundle folder with the preset NAME and returns how many
    // values it holds.
    virtual bool hasOwnPresets() const { return false; }
    virtual void loadOwnPreset(const std::string& /*preset*/, bool /*force*/) {}
    virtual int saveOwnPreset(const std::string& /*folder*/, const std::string& /*name*/) { return 0; }

    // Run: open once, then switch on, process blocks of at most blockSize
    // frames, switch off.
    virtual void open(double sampleRate, int blockSize) = 0;
    virtual void resume() = 0;
    virtual void suspend() = 0;
    // Replacing the outputs, or adding to outputs the caller has zeroed.
    virtual bool canReplace() const = 0;
    virtual bool canAccumulate() const = 0;
    virtual void process(float** inputs, float** outputs, int frames, bool accumulate) = 0;
    // Events for the next process call; a plug-in that takes none ignores
    // them.
    virtual bool takesMidi() const { return false; }
    virtual void queueMidi(const MidiEvent* /*events*/, size_t /*count*/) {}
    // The delay the plug-in reports now, in frames. Many plug-ins set it
    // only once they are switched on and have processed audio.
    virtual int latency() const = 0;
};

// Switches an opened plug-in on, runs one block of silence, and reads the
// delay it then reports; switched off again afterwards.
int runningLatency(Plugin& plugin, int blockSize);
