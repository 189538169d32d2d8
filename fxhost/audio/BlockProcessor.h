// Runs a plug-in over planar buffers in blocks of at most the announced
// block size, handing it pointers into the caller's buffers (no copies).
// With automation, blocks are cut further at every multiple of the
// automation step, and the parameters are set between them. With MIDI,
// each block gets the events that fall inside it, at their frame within
// it; a block is cut short where more than kMaxMidiPerBlock would.
#pragma once

#include <vector>

#include "midi/MidiSchedule.h"
#include "plugin/Plugin.h"
#include "settings/Automation.h"

class BlockProcessor {
public:
    BlockProcessor(Plugin& plugin, int blockSize, bool accumulate, Automation automation = {}, int automationStep = 32);
    // Events by frame of the stream, outliving the processor.
    void playMidi(const std::vector<TimedMidi>* events) { midi_ = events; }

    // inputs: max(1, numInputs) buffers, outputs: numOutputs buffers, each
    // `frames` long; successive calls continue one stream. In accumulating
    // mode the outputs are cleared first.
    void process(float* const* inputs, float* const* outputs, long long frames);

private:
    int queueMidi(long long at, int frames);

    Plugin& plugin_;
    int blockSize_;
    bool accumulate_;
    Automation automation_;
    int automationStep_;
    long long position_ = 0;
    std::vector<float*> in_, out_;
    const std::vector<TimedMidi>* midi_ = nullptr;
    size_t nextMidi_ = 0;
    std::vector<MidiEvent> batch_;
};
