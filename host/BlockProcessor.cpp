/*
 * Feeds a plug-in whole buffers in slices no longer than the announced block size. The pointers
 * passed on point into the caller's own buffers, offset by the position in the signal.
 */
#include "BlockProcessor.h"

#include <algorithm>
#include <cstring>

BlockProcessor::BlockProcessor(const PluginInstance& plugin, int blockSize, bool accumulate)
    : plugin_(plugin), blockSize_(blockSize), accumulate_(accumulate),
      in_(static_cast<size_t>(std::max(1, plugin.numInputs()))),
      out_(static_cast<size_t>(std::max(1, plugin.numOutputs()))) {}

void BlockProcessor::process(float* const* inputs, float* const* outputs, long long frames) {
    const int ins = plugin_.numInputs(), outs = plugin_.numOutputs();
    // The plug-in adds into its outputs in accumulating mode, so they must start at zero.
    if (accumulate_)
        for (int c = 0; c < outs; ++c)
            std::memset(outputs[c], 0, static_cast<size_t>(frames) * sizeof(float));
    for (long long pos = 0; pos < frames; pos += blockSize_) {
        // The last slice is shorter when the block size does not divide frames. For example, 1000
        // frames in blocks of 512 gives 512, then 488.
        const int n = static_cast<int>(std::min<long long>(blockSize_, frames - pos));
        for (int c = 0; c < ins; ++c)
            in_[static_cast<size_t>(c)] = inputs[c] + pos;
        for (int c = 0; c < outs; ++c)
            out_[static_cast<size_t>(c)] = outputs[c] + pos;
        plugin_.run(in_.data(), out_.data(), n, accumulate_);
    }
}
