/*
 * Measures the latency a plug-in reports once it has processed one block of silence, in whichever
 * process mode it supports.
 */
#include "plugin/Plugin.h"

#include <algorithm>
#include <vector>

int runningLatency(Plugin& plugin, int blockSize) {
    // Replacing is preferred. Accumulating needs zeroed outputs, which the zero-filled buffer
    // gives. A plug-in with neither mode only reports its idle latency.
    const bool accumulate = !plugin.canReplace();
    if (accumulate && !plugin.canAccumulate())
        return plugin.latency();
    // At least one channel each, so the pointer arrays are never empty.
    const size_t ins = static_cast<size_t>(std::max(1, plugin.numInputs()));
    const size_t outs = static_cast<size_t>(std::max(1, plugin.numOutputs()));
    std::vector<float> silence((ins + outs) * static_cast<size_t>(blockSize));
    std::vector<float*> in, out;
    for (size_t c = 0; c < ins; ++c)
        in.push_back(silence.data() + c * static_cast<size_t>(blockSize));
    for (size_t c = 0; c < outs; ++c)
        out.push_back(silence.data() + (ins + c) * static_cast<size_t>(blockSize));
    plugin.resume();
    plugin.process(in.data(), out.data(), blockSize, accumulate);
    const int delay = plugin.latency();
    plugin.suspend();
    return delay;
}
