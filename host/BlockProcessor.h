// Runs a plug-in over planar buffers in blocks of at most the announced
// block size, handing it pointers into the caller's buffers (no copies).
#pragma once

#include <vector>

#include "PluginInstance.h"

class BlockProcessor {
public:
    BlockProcessor(const PluginInstance& plugin, int blockSize, bool accumulate);

    // inputs: numInputs buffers, outputs: numOutputs buffers, each `frames`
    // long. In accumulating mode the outputs are cleared first.
    void process(float* const* inputs, float* const* outputs, long long frames);

private:
    const PluginInstance& plugin_;
    int blockSize_;
    bool accumulate_;
    std::vector<float*> in_, out_;
};
