// One plug-in of a render's chain: its library, the instances that run it
// and how the channels coming in reach their inputs.
//   - a plug-in without audio inputs makes sound of its own; what comes in
//     only sets the length
//   - one channel feeds every input
//   - up to as many channels as inputs go to the first inputs, the rest get
//     silence
//   - more channels than a one-input, one-output plug-in has: one instance
//     per channel, as workstations run mono effects on stereo tracks, or
//     with `mixdown` one instance fed the mean of the channels
//   - more than two channels into a two-in, two-out plug-in with `pairs`:
//     one instance per pair of channels (1-2, 3-4, ...); an odd last
//     channel feeds both inputs of an instance of its own, whose first
//     output is kept
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/BlockProcessor.h"
#include "plugin/PluginLibrary.h"
#include "settings/Automation.h"
#include "settings/PluginSettings.h"

struct ChainSlot {
    std::string plugin;
    PluginSettings settings;
    std::vector<AutomationLane> automation;
};

class ChainLink {
public:
    // Loads the library and makes the first instance. `name` is how
    // messages call the plug-in ("plug-in 2" in a chain, else its path).
    ChainLink(const ChainSlot& slot, std::string name);
    ChainLink(const ChainLink&) = delete;
    ChainLink& operator=(const ChainLink&) = delete;

    int numInputs() const { return first().numInputs(); }
    int numOutputs() const { return first().numOutputs(); }
    const std::string& path() const { return slot_.plugin; }

    // Routes `channels` incoming channels (from `from`, for messages); throws
    // where they cannot reach the inputs. Adds what the user should know.
    void connect(int channels, const std::string& from, bool mixdown, std::vector<std::string>& notes,
                 bool pairs = false);
    int outChannels() const { return outChannels_; }
    int instances() const { return static_cast<int>(instances_.size()); }

    // An instrument: the plug-in says it takes MIDI.
    bool takesMidi() const { return first().takesMidi(); }
    // Events for every instance, by frame of the stream; before start().
    void playMidi(std::vector<TimedMidi> events) {
        midi_ = std::move(events);
        playsMidi_ = true;
    }

    // Announces rate and block size, applies the settings and prepares
    // buffers for up to `chunk` frames per call.
    void start(double sampleRate, int blockSize, long long chunk, bool accumulate, int automationStep,
               std::vector<std::string>& notes);
    void resume();
    void suspend();
    // inputs: the connected channels, `frames` long; the outputs stay valid
    // until the next call.
    float* const* process(float* const* inputs, long long frames);
    // What start() selected and set each --param to (the same in every
    // instance).
    const AppliedSettings& applied() const { return applied_; }
    // The automation's points as the plug-in shows them, a line per lane.
    const std::vector<std::string>& automationLog() const { return automationLog_; }
    // The delay the plug-in reports now.
    int latency() const { return first().latency(); }
    // Closes every instance and unloads the library; only applied() stays.
    void close();

private:
    enum class Routing { generator, spread, direct, perChannel, mixdown, pairs };
    void processPairs(float* const* inputs, long long frames);
    Plugin& first() const { return *instances_.front(); }

    ChainSlot slot_;
    std::string name_;
    std::unique_ptr<PluginLibrary> library_;
    std::vector<std::unique_ptr<Plugin>> instances_;  // after the library: they go first
    std::vector<BlockProcessor> processors_;
    Routing routing_ = Routing::direct;
    int inChannels_ = 0, outChannels_ = 0;
    std::vector<std::vector<float>> staging_, outBuffers_;
    std::vector<float*> inPtr_, outPtr_;
    std::vector<float> spare_;  // pairs: the unused second output of an odd last channel's instance
    AppliedSettings applied_;
    std::vector<TimedMidi> midi_;
    bool playsMidi_ = false;
    std::vector<std::string> automationLog_;
};
