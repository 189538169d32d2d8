#include "audio/ChainLink.h"

#include <algorithm>
#include <cstring>

#include "util/HostError.h"

ChainLink::ChainLink(const ChainSlot& slot, std::string name)
    : slot_(slot), name_(std::move(name)), library_(openPluginLibrary(slot.plugin)) {
    instances_.push_back(library_->instantiate());
}

void ChainLink::connect(int channels, const std::string& from, bool mixdown, std::vector<std::string>& notes) {
    const int ins = numInputs(), outs = numOutputs();
    if (outs < 1)
        throw HostError(slot_.plugin, "the plug-in has no outputs");
    auto note = [&](const std::string& text) { notes.push_back(text); };
    inChannels_ = channels;
    outChannels_ = outs;
    const std::string channelText = std::to_string(channels) + " channels";
    if (ins <= 0) {
        routing_ = Routing::generator;
    } else if (channels == 1) {
        routing_ = ins == 1 ? Routing::direct : Routing::spread;
    } else if (channels <= ins) {
        routing_ = Routing::direct;
        if (channels < ins)
            note(channelText + " into " + std::to_string(ins) + " inputs of " + name_ + "; the rest get silence");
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
                                  (ins == 1 ? " (--mixdown feeds it the mean of the channels)" : "s"));
    }
}

void ChainLink::start(double sampleRate, int blockSize, long long chunk, bool accumulate, int automationStep,
                      std::vector<std::string>& notes) {
    if (accumulate && !first().canAccumulate())
        throw HostError(slot_.plugin, "the plug-in has no accumulating process");
    if (!accumulate && !first().canReplace()) {
        if (!first().canAccumulate())
            throw HostError(slot_.plugin, "the plug-in has no processing function");
        accumulate = true;
        notes.push_back(name_ + " cannot replace; accumulating instead");
    }
    for (const std::unique_ptr<Plugin>& instance : instances_) {
        instance->open(sampleRate, blockSize);
        applied_ = applySettings(*instance, slot_.settings);
    }
    const Automation automation(first(), slot_.automation, sampleRate);
    processors_.reserve(instances_.size());
    for (const std::unique_ptr<Plugin>& instance : instances_)
        processors_.emplace_back(*instance, blockSize, accumulate, automation, automationStep);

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
        staged = ins - inChannels_;
        break;
    case Routing::perChannel:
        break;
    }
    staging_.assign(static_cast<size_t>(staged), std::vector<float>(frames));
    outBuffers_.assign(static_cast<size_t>(outChannels_), std::vector<float>(frames));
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
    processors_.clear();
    instances_.clear();
    library_.reset();
}

float* const* ChainLink::process(float* const* inputs, long long frames) {
    const size_t bytes = static_cast<size_t>(frames) * sizeof(float);
    switch (routing_) {
    case Routing::generator:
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
        const float scale = 1.0f / static_cast<float>(inChannels_);
        for (long long i = 0; i < frames; ++i) {
            float s = 0;
            for (int c = 0; c < inChannels_; ++c)
                s += inputs[c][i];
            sum[i] = s * scale;
        }
        break;
    }
    case Routing::perChannel:
        for (size_t k = 0; k < processors_.size(); ++k) {
            float* in = inputs[k];
            float* out = outPtr_[k];
            processors_[k].process(&in, &out, frames);
        }
        return outPtr_.data();
    }
    processors_[0].process(inPtr_.data(), outPtr_.data(), frames);
    return outPtr_.data();
}
