// LV2 plug-ins with the habits fxhost must meet: one that crashes, one
// that reports a delay and takes CV, one that hands work to the worker and
// logs, an instrument that sounds from the frame of its note-on. One
// library, several URIs (see standins.lv2/manifest.ttl.in).
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Length of the delay kind's ring in frames; run also reports this number through the latency
// port.
constexpr int kDelay = 64;

// Per-instance state shared by every kind; the kind decides which fields run and play read or
// write.
struct StandIn {
    int kind;
    const float* in = nullptr;
    float* out = nullptr;
    const float* cv = nullptr;  // the delay kind; the instrument's control that changes nothing
    float* latency = nullptr;   // the delay kind
    float delay[kDelay] = {};
    // Next ring slot, both read and then overwritten; it wraps modulo kDelay.
    int at = 0;
    LV2_Worker_Schedule* schedule = nullptr;
    // Ensures the worker kind schedules work only on its first run.
    bool scheduled = false;
    // Starts at 1 and becomes 0.5 once workResponse delivers the worker's reply, so later blocks
    // are halved.
    float gain = 1.0f;
    LV2_URID midiEvent = 0;  // the instrument
    // Level currently sounding; it carries across blocks, so a note held over a block boundary
    // keeps sounding.
    float level = 0.0f;
};

enum Kind { crash, delay, worker, instrument };

// From each note's frame, its velocity / 128 (a note-off's is 0), as the
// classic instrument stand-in's first output.
void play(StandIn* s, uint32_t frames) {
    // For the instrument, port 0 carries an atom sequence rather than float samples.
    const auto* events = reinterpret_cast<const LV2_Atom_Sequence*>(s->in);
    uint32_t at = 0;
    LV2_ATOM_SEQUENCE_FOREACH(events, e) {
        if (e->body.type != s->midiEvent)
            continue;
        const auto* msg = reinterpret_cast<const uint8_t*>(e + 1);
        const uint8_t status = msg[0] & 0xF0;
        // Frames before the event keep the old level and the clamp stops at the block end. For
        // example, a note-on of velocity 64 at frame 10 leaves frames 0 to 9 unchanged and outputs
        // 0.5 from frame 10.
        for (; at < e->time.frames && at < frames; ++at)
            s->out[at] = s->level;
        // Messages other than note-on and note-off leave the level as it was.
        s->level = status == LV2_MIDI_MSG_NOTE_ON    ? static_cast<float>(msg[2]) / 128
                   : status == LV2_MIDI_MSG_NOTE_OFF ? 0.0f
                                                     : s->level;
    }
    // Fills the frames after the last MIDI event.
    for (; at < frames; ++at)
        s->out[at] = s->level;
}

LV2_Handle instantiate(const LV2_Descriptor* d, double, const char*, const LV2_Feature* const* features) {
    auto* s = new (std::nothrow) StandIn;
    // The kind comes from a substring of the URI, tested in this order. The "needs" URI matches
    // none of them, so it becomes the worker kind.
    s->kind = std::strstr(d->URI, "crash")        ? crash
              : std::strstr(d->URI, "delay")      ? delay
              : std::strstr(d->URI, "instrument") ? instrument
                                                  : worker;
    const LV2_Log_Log* log = nullptr;
    // The feature array is null-terminated and may itself be null.
    for (int i = 0; features && features[i]; ++i) {
        if (!std::strcmp(features[i]->URI, LV2_WORKER__schedule))
            s->schedule = static_cast<LV2_Worker_Schedule*>(features[i]->data);
        if (!std::strcmp(features[i]->URI, LV2_URID__map)) {
            const auto* map = static_cast<const LV2_URID_Map*>(features[i]->data);
            s->midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
        }
        if (!std::strcmp(features[i]->URI, LV2_LOG__log))
            log = static_cast<const LV2_Log_Log*>(features[i]->data);
    }
    // The worker kind, and so also "needs", refuses to instantiate without both the schedule and
    // log features, and returns null to the host.
    if (s->kind == worker && (!s->schedule || !log)) {
        delete s;
        return nullptr;
    }
    if (s->kind == worker)
        log->printf(log->handle, 0, "ready at %d\n", 1);
    return s;
}

void connect(LV2_Handle h, uint32_t port, void* data) {
    auto* s = static_cast<StandIn*>(h);
    // Port numbers map to input, output, CV and latency in that order; other numbers are ignored.
    switch (port) {
    case 0:
        s->in = static_cast<const float*>(data);
        break;
    case 1:
        s->out = static_cast<float*>(data);
        break;
    case 2:
        s->cv = static_cast<const float*>(data);
        break;
    case 3:
        s->latency = static_cast<float*>(data);
        break;
    }
}

void run(LV2_Handle h, uint32_t frames) {
    auto* s = static_cast<StandIn*>(h);
    if (s->kind == crash) {
        // Not null: a sanitizer would stop at a null store before the fault.
        volatile uintptr_t wild = 16;
        *reinterpret_cast<volatile int*>(wild) = 1;
    }
    if (s->kind == instrument) {
        play(s, frames);
        return;
    }
    // Sends 0.5 once to the worker; work echoes it back and workResponse stores it as the gain.
    if (s->kind == worker && !s->scheduled) {
        const float half = 0.5f;
        s->schedule->schedule_work(s->schedule->handle, sizeof half, &half);
        s->scheduled = true;
    }
    for (uint32_t i = 0; i < frames; ++i) {
        if (s->kind == delay) {
            const float x = s->in[i];
            // Output is the input from kDelay frames earlier plus the CV, so for the first 64
            // frames the output is the CV alone.
            s->out[i] = s->delay[s->at] + s->cv[i];
            s->delay[s->at] = x;
            s->at = (s->at + 1) % kDelay;
        } else {
            s->out[i] = s->in[i] * s->gain;
        }
    }
    // The latency is written only when the host connected port 3.
    if (s->latency)
        *s->latency = kDelay;
}

void cleanup(LV2_Handle h) { delete static_cast<StandIn*>(h); }

// Replies with the request's bytes unchanged.
LV2_Worker_Status work(LV2_Handle, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, uint32_t size,
                       const void* data) {
    return respond(handle, size, data);
}

LV2_Worker_Status workResponse(LV2_Handle h, uint32_t size, const void* data) {
    // Accepts only a payload of float size; any other payload leaves the gain alone but still
    // reports success.
    if (size == sizeof(float))
        std::memcpy(&static_cast<StandIn*>(h)->gain, data, sizeof(float));
    return LV2_WORKER_SUCCESS;
}

const void* extensionData(const char* uri) {
    static const LV2_Worker_Interface worker = {work, workResponse, nullptr};
    return std::strcmp(uri, LV2_WORKER__interface) ? nullptr : &worker;
}

// This order fixes the index at which the host finds each URI.
const LV2_Descriptor kDescriptors[] = {
    {"urn:fxhost-test:crash", instantiate, connect, nullptr, run, nullptr, cleanup, extensionData},
    {"urn:fxhost-test:delay", instantiate, connect, nullptr, run, nullptr, cleanup, extensionData},
    {"urn:fxhost-test:worker", instantiate, connect, nullptr, run, nullptr, cleanup, extensionData},
    {"urn:fxhost-test:needs", instantiate, connect, nullptr, run, nullptr, cleanup, extensionData},
    {"urn:fxhost-test:instrument", instantiate, connect, nullptr, run, nullptr, cleanup, extensionData},
};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    // Returns null for an index past the end, which ends the host's enumeration.
    return index < sizeof kDescriptors / sizeof kDescriptors[0] ? &kDescriptors[index] : nullptr;
}
