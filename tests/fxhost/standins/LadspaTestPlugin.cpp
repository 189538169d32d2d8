// A small LADSPA library for fxhost's tests: "vvgain", a stereo gain with a
// control of every hint kind and a delay it reports on a latency port, and
// "vvmono", a mono gain, so that the library needs a label. With Steps at
// 3, "vvgain" crashes in run, as third-party plug-ins may.
#include <ladspa.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The order of the ports is the index order of the kinds, names and hints arrays, and of Gain's
// ports.
enum Port : unsigned long { inL, inR, outL, outR, gain, cutoff, steps, invert, delay, latency, portCount };

// Each channel's history is a ring of kMaxDelay past inputs; both rings share the write position
// at.
struct Gain {
    LADSPA_Data* ports[portCount] = {};
    std::vector<float> history[2];
    size_t at = 0;
};

// This allows delays of 0 to 63 frames, matching the Delay port's upper bound of 63.
constexpr size_t kMaxDelay = 64;

// With VVTEST_CHATTER set the plug-in prints to stdout, so a host must keep such output out of its
// own.
LADSPA_Handle instantiate(const LADSPA_Descriptor*, unsigned long) {
    // Some plug-ins talk on stdout while they start.
    if (std::getenv("VVTEST_CHATTER"))
        std::puts("vvgain: warming up");
    Gain* g = new Gain;
    for (auto& h : g->history)
        h.assign(kMaxDelay, 0.0f);
    return g;
}

void connect(LADSPA_Handle h, unsigned long port, LADSPA_Data* data) {
    // Out-of-range port numbers are ignored.
    if (port < portCount)
        static_cast<Gain*>(h)->ports[port] = data;
}

void activate(LADSPA_Handle h) {
    Gain* g = static_cast<Gain*>(h);
    // Clearing the rings on activation keeps input from before a restart from coming out after it.
    for (auto& hist : g->history)
        std::fill(hist.begin(), hist.end(), 0.0f);
    g->at = 0;
}

void run(LADSPA_Handle h, unsigned long frames) {
    Gain* g = static_cast<Gain*>(h);
    // A Steps value of exactly 3 raises SIGSEGV before any output is written.
    if (*g->ports[steps] == 3.0f)
        std::raise(SIGSEGV);
    // A positive Invert flips the sign of the gain.
    const float factor = *g->ports[gain] * (*g->ports[invert] > 0.0f ? -1.0f : 1.0f);
    // Delay is rounded and capped at 63, then reported on the latency port on every run.
    const size_t d = std::min(kMaxDelay - 1, static_cast<size_t>(std::lround(*g->ports[delay])));
    *g->ports[latency] = static_cast<float>(d);
    for (unsigned long i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            // The write comes before the read, so a delay of 0 reads the sample just stored.
            // Adding kMaxDelay keeps the unsigned index from going below zero: at 1 with delay 3
            // reads slot 62.
            g->history[c][g->at] = g->ports[inL + c][i];
            g->ports[outL + c][i] = factor * g->history[c][(g->at + kMaxDelay - d) % kMaxDelay];
        }
        g->at = (g->at + 1) % kMaxDelay;
    }
}

void cleanup(LADSPA_Handle h) { delete static_cast<Gain*>(h); }

// Port 0 is input, 1 output and 2 the Level control.
struct Mono {
    LADSPA_Data* ports[3] = {};
};

LADSPA_Handle instantiateMono(const LADSPA_Descriptor*, unsigned long) { return new Mono; }
void connectMono(LADSPA_Handle h, unsigned long port, LADSPA_Data* data) {
    if (port < 3)
        static_cast<Mono*>(h)->ports[port] = data;
}
void runMono(LADSPA_Handle h, unsigned long frames) {
    Mono* m = static_cast<Mono*>(h);
    for (unsigned long i = 0; i < frames; ++i)
        m->ports[1][i] = *m->ports[2] * m->ports[0][i];
}
void cleanupMono(LADSPA_Handle h) { delete static_cast<Mono*>(h); }

const LADSPA_PortDescriptor kGainKinds[portCount] = {
    LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,   LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
    LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,  LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
    LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
    LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
    LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_OUTPUT | LADSPA_PORT_CONTROL};
const char* const kGainNames[portCount] = {"Input L", "Input R", "Output L", "Output R", "Gain",
                                           "Cutoff",  "Steps",   "Invert",   "Delay",    "latency"};
// Cutoff's bounds are fractions of the sample rate (4.41 to 11025 Hz at 44100); its logarithmic
// middle default is their geometric mean, 0.005 of the rate. Steps' integer default low is 1 and
// Delay defaults to 0.
const LADSPA_PortRangeHint kGainHints[portCount] = {
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_LOGARITHMIC | LADSPA_HINT_DEFAULT_1, 0.0625f,
     16.0f},
    {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_SAMPLE_RATE | LADSPA_HINT_LOGARITHMIC |
         LADSPA_HINT_DEFAULT_MIDDLE,
     0.0001f, 0.25f},
    {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_LOW, 0.0f, 4.0f},
    {LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_0, 0.0f, 0.0f},
    {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_MINIMUM, 0.0f,
     63.0f},
    {0, 0, 0}};

const LADSPA_PortDescriptor kMonoKinds[3] = {LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
                                             LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
                                             LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL};
const char* const kMonoNames[3] = {"Input", "Output", "Level"};
const LADSPA_PortRangeHint kMonoHints[3] = {
    {0, 0, 0}, {0, 0, 0}, {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_DEFAULT_1, 0.0f, 2.0f}};

// vvmono has no activate function, since it keeps nothing between runs to reset. Neither plug-in
// offers run_adding.
const LADSPA_Descriptor kDescriptors[2] = {
    {4701, "vvgain", LADSPA_PROPERTY_HARD_RT_CAPABLE, "Vevara Test Gain", "Vevara Tests", "None", portCount, kGainKinds,
     kGainNames, kGainHints, nullptr, instantiate, connect, activate, run, nullptr, nullptr, nullptr, cleanup},
    {4702, "vvmono", 0, "Vevara Test Mono Level", "Vevara Tests", "None", 3, kMonoKinds, kMonoNames, kMonoHints,
     nullptr, instantiateMono, connectMono, nullptr, runMono, nullptr, nullptr, nullptr, cleanupMono},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor* ladspa_descriptor(unsigned long index) {
    // Index 0 is vvgain and 1 is vvmono. Null for any later index ends a host's scan of the
    // library.
    return index < 2 ? &kDescriptors[index] : nullptr;
}
