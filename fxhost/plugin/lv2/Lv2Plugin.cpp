/*
 * Runs one lilv instance through open, resume, process, suspend and destruction. values_ holds
 * every control value by port index. Its elements are connected as the control ports' buffers, so
 * setParameter writes straight into what the plug-in reads at its next run, and output controls
 * such as latency are read back from it. Each process call copies the inputs, connects the
 * outputs, fills atom input sequences with queued MIDI, runs the plug-in and lets the worker
 * follow up. The MIDI queue is reserved once and capped at that capacity.
 */
#include "plugin/lv2/Lv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugin/ChatterAside.h"
#include "plugin/CrashGuard.h"
#include "plugin/lv2/Lv2Controls.h"
#include "plugin/lv2/Lv2World.h"
#include "util/HostError.h"

namespace {

std::string textOf(LilvNode* node) {
    // Takes ownership of the node and frees it; a null node gives an empty string.
    std::string text = node ? lilv_node_as_string(node) : "";
    lilv_node_free(node);
    return text;
}

// The largest MIDI queue a block takes; more events wait for the next.
constexpr size_t kMidiEvents = 4096;

}  // namespace

Lv2Plugin::Lv2Plugin(const LilvPlugin* plugin, std::string path)
    : plugin_(plugin), path_(std::move(path)), name_(textOf(lilv_plugin_get_name(plugin))), ports_(readPorts(plugin)) {
    values_.assign(ports_.size(), 0.0f);
    // Defaults use the initial 44100 Hz until open sets the real rate and takes them again.
    setDefaults();
    for (const Lv2Port& p : ports_) {
        if (p.kind == PortKind::audio)
            (p.input ? audioIns_ : audioOuts_).push_back(p.index);
        if (p.kind == PortKind::control && p.input)
            params_.push_back(p.index);
        // Only the first latency port and the first MIDI port are used.
        if (p.latency && latencyPort_ < 0)
            latencyPort_ = static_cast<int>(p.index);
        if (p.midi && midiPort_ < 0)
            midiPort_ = static_cast<int>(p.index);
        // A port of unknown kind is accepted only when optional; connectPorts leaves it
        // unconnected.
        if (p.kind == PortKind::other && !p.optional)
            throw HostError(path_, "the plug-in's port '" + p.symbol + "' is of a kind fxhost does not know");
    }
    midi_.reserve(kMidiEvents);
    // Mapped here: mapping may allocate, and blocks must not.
    Lv2World& w = Lv2World::get();
    urids_ = {w.map(LV2_ATOM__Sequence), w.map(LV2_ATOM__Chunk), w.map(LV2_MIDI__MidiEvent)};
    // A NaN value pins nothing, because NaN compares unequal to every value setParameter gets.
    pinned_.assign(params_.size(), {std::nanf(""), 0.0f});
}

Lv2Plugin::~Lv2Plugin() {
    if (!instance_)
        return;
    // Some plug-ins free in cleanup what activate made: one never switched
    // on is switched on and off first.
    if (!activated_)
        resume();
    if (active_)
        suspend();
    crashGuard::PluginCall call(path_, "cleanup");
    const ChatterAside aside;
    lilv_instance_free(instance_);
}

PluginIdentity Lv2Plugin::identity() const {
    PluginIdentity id;
    id.name = name_;
    id.vendor = textOf(lilv_plugin_get_author_name(plugin_));
    if (id.vendor.empty()) {
        // The project's name, where the plug-in names no author.
        LilvNode* project = lilv_plugin_get_project(plugin_);
        if (project) {
            const Node doapName = Lv2World::get().uri("http://usefulinc.com/ns/doap#name");
            // Falls back to the doap:name of the plug-in's project.
            id.vendor = textOf(lilv_world_get(Lv2World::get().world(), project, doapName.get(), nullptr));
            lilv_node_free(project);
        }
    }
    id.uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin_));
    return id;
}

int32_t Lv2Plugin::version() const {
    Lv2World& w = Lv2World::get();
    auto number = [&](const char* key) {
        const Node k = w.uri(key);
        LilvNodes* v = lilv_plugin_get_value(plugin_, k.get());
        const int n = v && lilv_nodes_size(v) > 0 ? lilv_node_as_int(lilv_nodes_get_first(v)) : 0;
        lilv_nodes_free(v);
        return n;
    };
    // Minor version 2 and micro version 4 give 2004; a missing value counts as 0.
    return number(LILV_NS_LV2 "minorVersion") * 1000 + number(LILV_NS_LV2 "microVersion");
}

std::string Lv2Plugin::paramDisplay(int index) const {
    return controlDisplay(param(index), values_[params_[static_cast<size_t>(index)]]);
}

float Lv2Plugin::getParameter(int index) const {
    return controlPosition(param(index), rate_, values_[params_[static_cast<size_t>(index)]]);
}

void Lv2Plugin::setParameter(int index, float value) {
    const Pinned& pin = pinned_[static_cast<size_t>(index)];
    // After exactValue pins 440 at position p, setParameter(p) writes exactly 440 instead of
    // controlValue's result, which could differ by rounding.
    values_[params_[static_cast<size_t>(index)]] =
        value == pin.value ? pin.number : controlValue(param(index), rate_, value);
}

bool Lv2Plugin::exactValue(int index, double number, float& value) {
    const Lv2Port& p = param(index);
    const float n = static_cast<float>(number);
    // Refused unless the number is one of the port's steps or lies within its continuous range.
    if (!controlTakes(p, rate_, n))
        return false;
    const float position = controlPosition(p, rate_, n);
    pinned_[static_cast<size_t>(index)] = {position, n};
    value = position;
    return true;
}

ParamInfo Lv2Plugin::paramInfo(int index) const { return controlInfo(param(index), rate_); }

void Lv2Plugin::setDefaults() {
    for (const Lv2Port& p : ports_)
        if (p.kind == PortKind::control)
            values_[p.index] = p.defaultValue * (p.perSampleRate ? static_cast<float>(rate_) : 1.0f);
}

float* Lv2Plugin::controlBySymbol(const char* symbol) {
    // params_ holds port indices, so the match is found by comparing symbol strings.
    for (size_t i : params_)
        if (ports_[i].symbol == symbol)
            return &values_[i];
    return nullptr;
}

void Lv2Plugin::open(double sampleRate, int blockSize) {
    // The instance is made only once.
    if (instance_)
        throw HostError(path_, "opened twice");
    rate_ = sampleRate;
    blockSize_ = blockSize;
    // The defaults are taken again at the rate now known.
    setDefaults();
    uint32_t sequenceSize = 0;
    // The sequence-size option is the largest atom capacity of any port.
    for (const Lv2Port& p : ports_)
        sequenceSize = std::max(sequenceSize, p.capacity);
    features_ = std::make_unique<Lv2Features>(name_, path_, sampleRate, blockSize, sequenceSize);
    {
        crashGuard::PluginCall call(path_, "instantiate");
        const ChatterAside aside;
        instance_ = lilv_plugin_instantiate(plugin_, sampleRate, features_->list());
    }
    if (!instance_)
        throw HostError(path_,
                        "the plug-in failed to instantiate at " + std::to_string(std::lround(sampleRate)) + " Hz");
    // The worker is attached before the ports are connected and before any run.
    features_->worker().attach(instance_);
    connectPorts();
}

void Lv2Plugin::connectPorts() {
    const size_t block = static_cast<size_t>(blockSize_);
    // Each input gets blockSize floats at offset c·blockSize, and there is room for at least one
    // block even with no inputs.
    inputs_.assign(std::max<size_t>(1, audioIns_.size()) * block, 0.0f);
    silence_.assign(block, 0.0f);
    scratch_.assign(block, 0.0f);
    atoms_.assign(ports_.size(), {});
    crashGuard::PluginCall call(path_, "connect_port");
    for (const Lv2Port& p : ports_) {
        void* where = nullptr;
        switch (p.kind) {
        case PortKind::control:
            where = &values_[p.index];
            break;
        case PortKind::cv:
            where = p.input ? silence_.data() : scratch_.data();
            break;
        case PortKind::atom:
            // Capacity is rounded up to 8-byte words, which also gives the alignment atoms need:
            // 100 bytes become 13 words, or 104 bytes.
            atoms_[p.index].assign((p.capacity + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
            where = atoms_[p.index].data();
            break;
        case PortKind::audio:  // with each block
        case PortKind::other:  // optional: left unconnected
            break;
        }
        // Audio ports get null here and are connected again in each process call.
        lilv_instance_connect_port(instance_, p.index, where);
    }
}

void Lv2Plugin::resume() {
    crashGuard::PluginCall call(path_, "activate");
    const ChatterAside aside;
    lilv_instance_activate(instance_);
    // activated_ stays true after suspend; the destructor uses it to tell whether activate ever
    // ran.
    active_ = activated_ = true;
}

void Lv2Plugin::suspend() {
    crashGuard::PluginCall call(path_, "deactivate");
    const ChatterAside aside;
    lilv_instance_deactivate(instance_);
    active_ = false;
}

void Lv2Plugin::queueMidi(const MidiEvent* events, size_t count) {
    // Stops at the reserved capacity, so push_back never reallocates.
    for (size_t i = 0; i < count && midi_.size() < midi_.capacity(); ++i)
        midi_.push_back(events[i]);
}

void Lv2Plugin::prepareAtoms(int frames) {
    for (const Lv2Port& p : ports_) {
        if (p.kind != PortKind::atom)
            continue;
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms_[p.index].data());
        if (!p.input) {
            // An output's size says how much room the plug-in has.
            seq->atom.size = p.capacity - static_cast<uint32_t>(sizeof(LV2_Atom));
            seq->atom.type = urids_.chunk;
            continue;
        }
        // Input sequences start empty every block.
        lv2_atom_sequence_clear(seq);
        seq->atom.type = urids_.sequence;
        // Only the MIDI port gets events; any other atom input runs with an empty sequence.
        if (static_cast<int>(p.index) != midiPort_)
            continue;
        // In frame order, keeping the order of events at one frame; an
        // insertion sort, since a sort may allocate.
        for (size_t i = 1; i < midi_.size(); ++i)
            for (size_t j = i; j > 0 && midi_[j - 1].frame > midi_[j].frame; --j)
                std::swap(midi_[j - 1], midi_[j]);
        for (const MidiEvent& m : midi_) {
            struct {
                LV2_Atom_Event event;
                uint8_t data[3];
            } e{};
            // Frames are clamped into the block: frame 600 in a 512-frame block becomes 511, and
            // -3 becomes 0.
            e.event.time.frames = std::min(std::max(0, m.frame), std::max(0, frames - 1));
            e.event.body.type = urids_.midiEvent;
            // An invalid message is sent as one byte. Program change and channel pressure take two
            // bytes, and every other message takes three.
            e.event.body.size = lv2_midi_message_type(m.data) == LV2_MIDI_MSG_INVALID ? 1 : 3;
            const uint8_t status = m.data[0] & 0xF0;
            if (status == LV2_MIDI_MSG_PGM_CHANGE || status == LV2_MIDI_MSG_CHANNEL_PRESSURE)
                e.event.body.size = 2;
            std::memcpy(e.data, m.data, 3);
            // An event that does not fit the port's capacity is not appended.
            lv2_atom_sequence_append_event(seq, p.capacity - static_cast<uint32_t>(sizeof(LV2_Atom)), &e.event);
        }
    }
    // The queue is emptied even when the plug-in has no atom ports.
    midi_.clear();
}

void Lv2Plugin::process(float** inputs, float** outputs, int frames, bool /*accumulate*/) {
    // Pending worker work runs before the new block.
    features_->worker().runPending();
    const size_t n = static_cast<size_t>(frames);
    {
        crashGuard::PluginCall call(path_, "connect_port");
        for (size_t c = 0; c < audioIns_.size(); ++c) {
            // The copy keeps input buffers apart from the outputs. frames must not exceed
            // blockSize_, or the copy overruns its slot.
            float* copy = inputs_.data() + c * static_cast<size_t>(blockSize_);
            std::memcpy(copy, inputs[c], n * sizeof(float));
            lilv_instance_connect_port(instance_, static_cast<uint32_t>(audioIns_[c]), copy);
        }
        for (size_t c = 0; c < audioOuts_.size(); ++c)
            lilv_instance_connect_port(instance_, static_cast<uint32_t>(audioOuts_[c]), outputs[c]);
    }
    prepareAtoms(frames);
    {
        crashGuard::PluginCall call(path_, "run");
        lilv_instance_run(instance_, static_cast<uint32_t>(frames));
    }
    // afterRun follows the plug-in's run, once the block has been processed.
    features_->worker().afterRun();
}

int Lv2Plugin::latency() const {
    if (latencyPort_ < 0)
        return 0;
    const float delay = values_[static_cast<size_t>(latencyPort_)];
    // The reported latency is rounded to whole frames: 63.6 gives 64, while NaN, infinite or
    // non-positive values give 0.
    return std::isfinite(delay) && delay > 0.0f ? static_cast<int>(std::lround(delay)) : 0;
}
