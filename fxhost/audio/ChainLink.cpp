/*
 * Builds and runs one link of the render chain. connect() picks a routing from the incoming
 * channel count and the plug-in's ports, adding instances where each channel or pair needs its
 * own. start() opens every instance, applies settings and automation, and sizes buffers for that
 * routing. process() then pushes each call's channels through it. The calls must come in that
 * order, and close() frees processors, then instances, then the library.
 */
#include "audio/ChainLink.h"

#include <algorithm>
#include <cstring>

#include "util/HostError.h"

ChainLink::ChainLink(const ChainSlot& slot, std::string name)
    : slot_(slot), name_(std::move(name)), library_(openPluginLibrary(slot.plugin)) {
    // The first instance exists from construction on, because numInputs, numOutputs and the other
    // queries all read first().
    instances_.push_back(library_->instantiate());
}

void ChainLink::connect(int channels, const std::string& from, bool mixdown, std::vector<std::string>& notes,
                        bool pairs) {
    const int ins = numInputs(), outs = numOutputs();
    if (outs < 1)
        throw HostError(slot_.plugin, "the plug-in has no outputs");
    auto note = [&](const std::string& text) { notes.push_back(text); };
    inChannels_ = channels;
    outChannels_ = outs;
    const std::string channelText = std::to_string(channels) + " channels";
    // The branches are tried in order. A generator takes any channel count, and a single channel
    // is spread before any mode is checked. Mixdown is tested before per-channel instances, so it
    // wins for a one-input, one-output plug-in when asked.
    if (ins <= 0) {
        routing_ = Routing::generator;
    } else if (channels == 1) {
        routing_ = ins == 1 ? Routing::direct : Routing::spread;
    } else if (channels <= ins) {
        routing_ = Routing::direct;
        if (channels < ins)
            note(channelText + " into " + std::to_string(ins) + " inputs of " + name_ + "; the rest get silence");
    } else if (pairs && ins == 2 && outs == 2) {
        routing_ = Routing::pairs;
        outChannels_ = channels;
        // Five channels make 3 instances: pairs 1-2 and 3-4, and channel 5 alone. Instances are
        // only ever added, so the one made by the constructor counts toward the total.
        while (static_cast<int>(instances_.size()) < (channels + 1) / 2)
            instances_.push_back(library_->instantiate());
        note(channelText + " through " + name_ + " a pair at a time (" + std::to_string(instances_.size()) +
             " instances" + (channels % 2 ? "; channel " + std::to_string(channels) + " alone into both inputs" : "") +
             ")");
    } else if (ins == 1 && mixdown) {
        routing_ = Routing::mixdown;
        note(channelText + " mixed down to mono (their mean) for " + name_);
    } else if (ins == 1 && outs == 1) {
        routing_ = Routing::perChannel;
        outChannels_ = channels;
        while (static_cast<int>(instances_.size()) < channels)
            instances_.push_back(library_->instantiate());
        note(name_ + " has one input: one instance per channel (" + std::to_string(channels) + ")");
    } else {
        throw HostError(from, channelText + ", but " + (name_ == slot_.plugin ? "the plug-in" : name_) + " has " +
                                  std::to_string(ins) + " input" +
                                  (ins == 1   ? " (--mixdown feeds it the mean of the channels)"
                                   : ins == 2 ? "s (--pairs runs the channels through it two at a time)"
                                              : "s"));
    }
}

void ChainLink::start(double sampleRate, int blockSize, long long chunk, bool accumulate, int automationStep,
                      std::vector<std::string>& notes) {
    if (accumulate && !first().canAccumulate())
        throw HostError(slot_.plugin, "the plug-in has no accumulating process");
    // Only an explicit request for accumulation fails hard. A plug-in that only lacks replacing
    // falls back to accumulating, and the user gets a note.
    if (!accumulate && !first().canReplace()) {
        if (!first().canAccumulate())
            throw HostError(slot_.plugin, "the plug-in has no processing function");
        accumulate = true;
        notes.push_back(name_ + " cannot replace; accumulating instead");
    }
    for (const std::unique_ptr<Plugin>& instance : instances_) {
        instance->open(sampleRate, blockSize);
        // applied_ keeps the last instance's result, since every instance gets the same settings.
        applied_ = applySettings(*instance, slot_.settings);
    }
    // The lanes are resolved against the first instance, and the same automation is copied into
    // every processor.
    const Automation automation(first(), slot_.automation, sampleRate);
    automationLog_ = automation.description();
    processors_.reserve(instances_.size());
    for (const std::unique_ptr<Plugin>& instance : instances_)
        processors_.emplace_back(*instance, blockSize, accumulate, automation, automationStep);
    // The processors hold a pointer to midi_, which stays put because ChainLink cannot be copied.
    if (playsMidi_)
        for (BlockProcessor& processor : processors_)
            processor.playMidi(&midi_);

    // Every buffer holds `chunk` frames, so process() must never be given more.
    const size_t frames = static_cast<size_t>(chunk);
    const int ins = numInputs();
    int staged = 0;
    switch (routing_) {
    case Routing::generator:
    case Routing::mixdown:
        staged = 1;
        break;
    case Routing::spread:
        staged = ins;
        break;
    case Routing::direct:
        // Two channels into 4 inputs stage 2 silent buffers, bound to inputs 3 and 4. Inputs 1 and
        // 2 are pointed at the caller's buffers on each call.
        staged = ins - inChannels_;
        break;
    case Routing::perChannel:
    case Routing::pairs:
        break;
    }
    spare_.assign(routing_ == Routing::pairs && inChannels_ % 2 ? frames : 0, 0.0f);
    staging_.assign(static_cast<size_t>(staged), std::vector<float>(frames));
    outBuffers_.assign(static_cast<size_t>(outChannels_), std::vector<float>(frames));
    // There is at least one pointer, because a generator still gets its one silent staging buffer.
    inPtr_.assign(static_cast<size_t>(std::max(1, ins)), nullptr);
    for (size_t c = 0; c < staging_.size(); ++c)
        inPtr_[routing_ == Routing::direct ? static_cast<size_t>(inChannels_) + c : c] = staging_[c].data();
    outPtr_.clear();
    for (auto& b : outBuffers_)
        outPtr_.push_back(b.data());
}

void ChainLink::resume() {
    for (const std::unique_ptr<Plugin>& instance : instances_)
        instance->resume();
}

void ChainLink::suspend() {
    for (const std::unique_ptr<Plugin>& instance : instances_)
        instance->suspend();
}

void ChainLink::close() {
    // Processors go first, as they refer to the instances. Then the instances go, before the
    // library that made them.
    processors_.clear();
    instances_.clear();
    library_.reset();
}

float* const* ChainLink::process(float* const* inputs, long long frames) {
    const size_t bytes = static_cast<size_t>(frames) * sizeof(float);
    switch (routing_) {
    case Routing::generator:
        // Cleared on each call, because only the length of the generator's input matters.
        std::memset(staging_[0].data(), 0, bytes);
        break;
    case Routing::spread:
        for (auto& s : staging_)
            std::memcpy(s.data(), inputs[0], bytes);
        break;
    case Routing::direct:
        for (int c = 0; c < inChannels_; ++c)
            inPtr_[static_cast<size_t>(c)] = inputs[c];
        for (auto& s : staging_)
            std::memset(s.data(), 0, bytes);
        break;
    case Routing::mixdown: {
        float* sum = staging_[0].data();
        // Three channels at 0.3, 0.6 and 0 give (0.9) × 1/3 = 0.3.
        const float scale = 1.0f / static_cast<float>(inChannels_);
        for (long long i = 0; i < frames; ++i) {
            float s = 0;
            for (int c = 0; c < inChannels_; ++c)
                s += inputs[c][i];
            sum[i] = s * scale;
        }
        break;
    }
    case Routing::pairs:
        processPairs(inputs, frames);
        return outPtr_.data();
    case Routing::perChannel:
        for (size_t k = 0; k < processors_.size(); ++k) {
            float* in = inputs[k];
            float* out = outPtr_[k];
            processors_[k].process(&in, &out, frames);
        }
        return outPtr_.data();
    }
    // The routings that reach this line all run through the single first instance.
    processors_[0].process(inPtr_.data(), outPtr_.data(), frames);
    return outPtr_.data();
}

void ChainLink::processPairs(float* const* inputs, long long frames) {
    for (size_t k = 0; k < processors_.size(); ++k) {
        const size_t left = 2 * k;
        // With 5 channels, k = 2 gives left = 4. Channel 5 then feeds both inputs, and its second
        // output goes to spare_, which nothing reads.
        const bool alone = static_cast<int>(left) + 1 == inChannels_;
        float* in[2] = {inputs[left], inputs[alone ? left : left + 1]};
        float* out[2] = {outPtr_[left], alone ? spare_.data() : outPtr_[left + 1]};
        processors_[k].process(in, out, frames);
    }
}
