#include "audio/BlockProcessor.h"

#include <algorithm>
#include <cstring>

BlockProcessor::BlockProcessor(Plugin& plugin, int blockSize, bool accumulate, Automation automation,
                               int automationStep)
    : plugin_(plugin),
      blockSize_(blockSize),
      accumulate_(accumulate),
      automation_(std::move(automation)),
      automationStep_(std::max(1, automationStep)),
      in_(static_cast<size_t>(std::max(1, plugin.numInputs()))),
      out_(static_cast<size_t>(std::max(1, plugin.numOutputs()))) {}

void BlockProcessor::process(float* const* inputs, float* const* outputs, long long frames) {
    const int ins = std::max(1, plugin_.numInputs()), outs = plugin_.numOutputs();
    if (accumulate_)
        for (int c = 0; c < outs; ++c)
            std::memset(outputs[c], 0, static_cast<size_t>(frames) * sizeof(float));
    for (long long pos = 0; pos < frames;) {
        int n = static_cast<int>(std::min<long long>(blockSize_, frames - pos));
        if (!automation_.empty()) {
            const long long at = position_ + pos;
            n = static_cast<int>(std::min<long long>(n, automationStep_ - at % automationStep_));
            automation_.apply(plugin_, at);
        }
        for (int c = 0; c < ins; ++c)
            in_[static_cast<size_t>(c)] = inputs[c] + pos;
        for (int c = 0; c < outs; ++c)
            out_[static_cast<size_t>(c)] = outputs[c] + pos;
        plugin_.process(in_.data(), out_.data(), n, accumulate_);
        pos += n;
    }
    position_ += frames;
}
