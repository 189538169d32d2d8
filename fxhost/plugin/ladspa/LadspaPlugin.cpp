/*
 * Runs one LADSPA plug-in instance behind the host's Plugin interface. The constructor sorts ports
 * into audio inputs, audio outputs, control inputs (params_, with a matching LadspaControl in
 * controls_ at the same index) and a control output named "latency". values_ is indexed by port
 * number and holds every control value. open() connects each control port to its element, so
 * values_ keeps its constructor size for good. The order is open() once to instantiate, resume()
 * to activate, process() per block, suspend() to deactivate, and cleanup in the destructor.
 */
#include "plugin/ladspa/LadspaPlugin.h"

#include <strings.h>
#include <cmath>

#include "plugin/ChatterAside.h"
#include "plugin/CrashGuard.h"
#include "util/HostError.h"

LadspaPlugin::LadspaPlugin(const LADSPA_Descriptor* descriptor, std::string path)
    : descriptor_(descriptor), path_(std::move(path)), values_(descriptor->PortCount, 0.0f) {
    for (unsigned long p = 0; p < descriptor_->PortCount; ++p) {
        const LADSPA_PortDescriptor kind = descriptor_->PortDescriptors[p];
        const char* name = descriptor_->PortNames && descriptor_->PortNames[p] ? descriptor_->PortNames[p] : "";
        if (LADSPA_IS_PORT_AUDIO(kind)) {
            (LADSPA_IS_PORT_INPUT(kind) ? audioIns_ : audioOuts_).push_back(p);
        } else if (LADSPA_IS_PORT_INPUT(kind)) {
            params_.push_back(p);
            // These ranges use sampleRate_ as it stands at construction; open() rebuilds them at
            // the real rate.
            controls_.emplace_back(descriptor_->PortRangeHints[p], sampleRate_);
            // Control inputs start at their hinted default, so the plug-in sees sensible values
            // before any setParameter.
            values_[p] = controls_.back().defaultValue();
        } else if (latencyPort_ < 0 && ::strcasecmp(name, "latency") == 0) {
            latencyPort_ = static_cast<long>(p);
        }
    }
}

LadspaPlugin::~LadspaPlugin() {
    // A plug-in that was never opened has no instance to deactivate or clean up.
    if (!handle_)
        return;
    // Some plug-ins free in cleanup what activate made, never made.
    if (!everActive_)
        resume();
    // suspend() does nothing unless the plug-in is active.
    suspend();
    if (descriptor_->cleanup) {
        crashGuard::PluginCall call(path_, "cleanup");
        const ChatterAside aside;
        descriptor_->cleanup(handle_);
    }
}

PluginIdentity LadspaPlugin::identity() const {
    return {descriptor_->Name ? descriptor_->Name : "", descriptor_->Maker ? descriptor_->Maker : "", "", ""};
}

std::vector<std::string> LadspaPlugin::flagNames() const {
    std::vector<std::string> names;
    const LADSPA_Properties p = descriptor_->Properties;
    if (LADSPA_IS_REALTIME(p))
        names.push_back("realtime");
    if (LADSPA_IS_INPLACE_BROKEN(p))
        names.push_back("inplace-broken");
    if (LADSPA_IS_HARD_RT_CAPABLE(p))
        names.push_back("hard-rt-capable");
    return names;
}

std::string LadspaPlugin::paramName(int index) const {
    if (!valid(index))
        return {};
    // params_ maps a parameter index to its port number, which also indexes PortNames and values_.
    const char* name = descriptor_->PortNames ? descriptor_->PortNames[params_[static_cast<size_t>(index)]] : nullptr;
    return name ? name : "";
}

std::string LadspaPlugin::paramDisplay(int index) const {
    if (!valid(index))
        return {};
    const size_t i = static_cast<size_t>(index);
    return controls_[i].display(values_[params_[i]]);
}

float LadspaPlugin::getParameter(int index) const {
    if (!valid(index))
        return 0.0f;
    const size_t i = static_cast<size_t>(index);
    return controls_[i].normalized(values_[params_[i]]);
}

void LadspaPlugin::setParameter(int index, float value) {
    if (!valid(index))
        return;
    const size_t i = static_cast<size_t>(index);
    // The port reads this element directly, so the new value takes effect on the next run with no
    // further call.
    values_[params_[i]] = controls_[i].portValue(value);
}

ParamInfo LadspaPlugin::paramInfo(int index) const {
    return valid(index) ? controls_[static_cast<size_t>(index)].info() : ParamInfo{};
}

void LadspaPlugin::connect(unsigned long port, LADSPA_Data* data) {
    crashGuard::PluginCall call(path_, "connect_port");
    descriptor_->connect_port(handle_, port, data);
}

void LadspaPlugin::open(double sampleRate, int /*blockSize*/) {
    // Only the first call instantiates; later calls change neither the rate nor the connections.
    if (handle_)
        return;
    {
        crashGuard::PluginCall call(path_, "instantiate");
        const ChatterAside aside;
        // The rate is rounded, so 44100.4 Hz is passed as 44100.
        handle_ = descriptor_->instantiate(descriptor_, static_cast<unsigned long>(std::lround(sampleRate)));
    }
    if (!handle_)
        throw HostError(path_, "the plug-in made no instance at " + std::to_string(std::lround(sampleRate)) + " Hz");
    // Ranges that scale with the sample rate move with it; the values keep
    // their place in the range.
    for (size_t i = 0; i < params_.size(); ++i) {
        // The old position is taken before the range moves. A value halfway up a range of
        // 0..rate/2 stays halfway up, i.e. 11025 when opened at 44100 Hz.
        const float x = controls_[i].normalized(values_[params_[i]]);
        const LadspaControl moved(descriptor_->PortRangeHints[params_[i]], sampleRate);
        if (LADSPA_IS_HINT_SAMPLE_RATE(descriptor_->PortRangeHints[params_[i]].HintDescriptor))
            values_[params_[i]] = moved.portValue(x);
        // Every control is rebuilt at the new rate, but only rate-hinted values are rewritten.
        controls_[i] = moved;
    }
    sampleRate_ = sampleRate;
    // Control outputs, including the latency port, are connected to values_ too, so whatever the
    // plug-in writes lands there.
    for (unsigned long p = 0; p < descriptor_->PortCount; ++p)
        if (LADSPA_IS_PORT_CONTROL(descriptor_->PortDescriptors[p]))
            connect(p, &values_[p]);
}

void LadspaPlugin::resume() {
    // Repeated resumes activate only once, and nothing happens before open().
    if (active_ || !handle_)
        return;
    if (descriptor_->activate) {
        crashGuard::PluginCall call(path_, "activate");
        const ChatterAside aside;
        descriptor_->activate(handle_);
    }
    // everActive_ stays set so the destructor knows whether activate ever ran.
    active_ = everActive_ = true;
}

void LadspaPlugin::suspend() {
    if (!active_)
        return;
    if (descriptor_->deactivate) {
        crashGuard::PluginCall call(path_, "deactivate");
        const ChatterAside aside;
        descriptor_->deactivate(handle_);
    }
    active_ = false;
}

bool LadspaPlugin::canAccumulate() const {
    // process() calls set_run_adding_gain before run_adding, so accumulating needs both.
    return descriptor_->run_adding != nullptr && descriptor_->set_run_adding_gain != nullptr;
}

void LadspaPlugin::process(float** inputs, float** outputs, int frames, bool accumulate) {
    // Audio ports point at this block's buffers: the format allows
    // connecting between runs, and the caller's buffers move.
    for (size_t c = 0; c < audioIns_.size(); ++c)
        connect(audioIns_[c], inputs[c]);
    for (size_t c = 0; c < audioOuts_.size(); ++c)
        connect(audioOuts_[c], outputs[c]);
    // frames is assumed non-negative, since the conversion to unsigned long would wrap a negative
    // count.
    const unsigned long count = static_cast<unsigned long>(frames);
    if (accumulate) {
        crashGuard::PluginCall call(path_, "run_adding");
        // A gain of 1 adds the plug-in's output to the buffers unscaled.
        descriptor_->set_run_adding_gain(handle_, 1.0f);
        descriptor_->run_adding(handle_, count);
    } else {
        crashGuard::PluginCall call(path_, "run");
        descriptor_->run(handle_, count);
    }
}

int LadspaPlugin::latency() const {
    if (latencyPort_ < 0)
        return 0;
    // The delay is whatever the plug-in last wrote to its latency output port.
    const float delay = values_[static_cast<size_t>(latencyPort_)];
    // NaN, non-positive and implausibly large values count as no delay; 2.6 frames rounds to 3.
    return std::isfinite(delay) && delay > 0.0f && delay < 1e9f ? static_cast<int>(std::lround(delay)) : 0;
}
