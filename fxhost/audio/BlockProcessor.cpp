/*
 * Drives one plug-in through a stream of calls. position_ counts stream frames across calls, so
 * automation points and MIDI frames, both given in stream frames, line up. Within a call, the
 * block size, the automation step and queueMidi can each shorten the block before the plug-in
 * runs.
 */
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
      out_(static_cast<size_t>(std::max(1, plugin.numOutputs()))),
      batch_(kMaxMidiPerBlock) {}

// Queues the events of the block of `frames` from stream frame `at` and
// returns its length, shorter where the batch is full. Only where more
// than a batch fall on one frame do the rest come later, a batch a frame.
int BlockProcessor::queueMidi(long long at, int frames) {
    // nextMidi_ only moves forward, so the events must be sorted by frame. An event that falls
    // before the block lands at its frame 0.
    const std::vector<TimedMidi>& events = *midi_;
    size_t count = 0;
    while (nextMidi_ < events.size() && events[nextMidi_].frame < at + frames) {
        const TimedMidi& e = events[nextMidi_];
        if (count == batch_.size()) {
            const long long last = batch_[count - 1].frame;
            // Say the batch is full, its last event at block frame 10. If the next event is also
            // at 10, the block ends at 11. If the next event is at 15, the block ends at max(11,
            // 15) = 15, so that event opens the next block.
            frames = static_cast<int>(std::max(last + 1, e.frame - at));
            break;
        }
        MidiEvent& m = batch_[count++];
        m.frame = static_cast<int>(std::max(0LL, e.frame - at));
        std::copy(e.data, e.data + 3, m.data);
        ++nextMidi_;
    }
    if (count > 0)
        plugin_.queueMidi(batch_.data(), count);
    return frames;
}

void BlockProcessor::process(float* const* inputs, float* const* outputs, long long frames) {
    const int ins = std::max(1, plugin_.numInputs()), outs = plugin_.numOutputs();
    // In this mode the plug-in adds into its outputs, so old samples would leak into the result.
    if (accumulate_)
        for (int c = 0; c < outs; ++c)
            std::memset(outputs[c], 0, static_cast<size_t>(frames) * sizeof(float));
    for (long long pos = 0; pos < frames;) {
        int n = static_cast<int>(std::min<long long>(blockSize_, frames - pos));
        if (!automation_.empty()) {
            const long long at = position_ + pos;
            // With step 32, a block that starts at stream frame 70 is cut to 26 frames. The next
            // block then starts at 96, where the parameters are set again.
            n = static_cast<int>(std::min<long long>(n, automationStep_ - at % automationStep_));
            automation_.apply(plugin_, at);
        }
        if (midi_)
            n = queueMidi(position_ + pos, n);
        for (int c = 0; c < ins; ++c)
            in_[static_cast<size_t>(c)] = inputs[c] + pos;
        for (int c = 0; c < outs; ++c)
            out_[static_cast<size_t>(c)] = outputs[c] + pos;
        plugin_.process(in_.data(), out_.data(), n, accumulate_);
        pos += n;
    }
    position_ += frames;
}
