// Small plug-ins that behave the way some third-party ones do; STANDIN_KIND
// picks which:
//   crash      2 in, 2 out; faults in processReplacing (unless the first
//              sample it is given is exactly 0.25: a batch's good files),
//              aborts in setParameter
//   latency    2 in, 2 out; delays by 100 frames and says so only once it
//              is switched on
//   mono       1 in, 1 out; out = Gain * 2 * (in + previous in)
//   generator  0 in, 2 out; a ramp that restarts every 100 frames
//   many       2 in, 18 out; outputs 1, 3 and 5 carry the left input times
//              1, 1/2 and 1/4, the rest stay silent; a long parameter name;
//              answers a host's requests for its name, vendor and product
//   entrycrash faults in its entry function
//   heapdamage 2 in, 2 out; in its first processReplacing leaves the
//              host's memory under its first input unwritable (as damage
//              the host trips over later would) and returns as if nothing
//              happened; the host goes down when it next fills that input
//              or frees it. Writes nothing after that.
//   instrument 0 in, 2 out; says it receives MIDI events. From the frame
//              of a note-on, out 1 holds velocity / 128 and out 2 key / 128
//              until that key's note-off; silence otherwise. An event the
//              host got wrong (layout, frame outside the block) makes both
//              outputs 9 from then on.
//   slow       2 in, 2 out; passes the input through, 2 ms per call, so a
//              test can signal a render in the middle
//   quad       4 in, 4 out; each output its input
//   hang       its entry function never returns
//   callcrash  2 in, 2 out, passes its input through; faults in the one
//              call STANDIN_CRASH_IN names (a dispatcher opcode as
//              effOpen, or setParameter, getParameter, processReplacing)
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "AEffect.h"

namespace {

constexpr int kCrash = 1, kLatency = 2, kMono = 3, kGenerator = 4, kMany = 5, kEntryCrash = 6, kHeapDamage = 7,
              kInstrument = 8, kSlow = 9, kQuad = 10, kHang = 11, kCallCrash = 12;
constexpr int kManyOutputs = 18;
constexpr int kDelay = 100;

// The host's event list as this plug-in reads it: a count, a pointer-sized
// reserved field, pointers to 32-byte records.
struct Event {
    int32_t type, byteSize, deltaFrames, flags, noteLength, noteOffset;
    unsigned char midiData[4];
    char detune, noteOffVelocity, reserved1, reserved2;
};
struct EventList {
    int32_t count;
    intptr_t reserved;
    Event* events[1];
};
constexpr int kMaxPending = 4096;

struct StandIn {
    AEffect record{};
    float gain = 0.5f;
    float previous = 0.0f;
    long long counter = 0;
    bool damaged = false;
    int spared = -1;  // crash: unknown, no, yes
    float delayLine[2][kDelay] = {};
    int delayPos = 0;
    Event pending[kMaxPending];
    int pendingCount = 0;
    float level = 0.0f, key = 0.0f;
    bool wrong = false;
};

StandIn& self(AEffect* e) { return *static_cast<StandIn*>(e->object); }

void fault() {
    volatile uintptr_t wild = 16;
    *reinterpret_cast<volatile int*>(wild) = 1;
}

// The callcrash kind goes down in the call its setting names.
void maybeCrashIn(const char* call) {
    const char* chosen = std::getenv("STANDIN_CRASH_IN");
    if (STANDIN_KIND == kCallCrash && call && chosen && std::string(chosen) == call)
        fault();
}

intptr_t dispatch(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float) {
    maybeCrashIn(effectOpcodeName(opcode));
    StandIn& s = self(e);
    switch (opcode) {
    case effClose:
        delete &s;
        return 1;
    case effGetParamName:
        if (index == 0)
            std::strcpy(static_cast<char*>(ptr), STANDIN_KIND == kMany ? "Gain of every carrying output" : "Gain");
        return 0;
    case 45:  // the effect's name
    case 47:  // vendor
    case 48:  // product
        if (STANDIN_KIND != kMany)
            return 0;
        std::strcpy(static_cast<char*>(ptr), opcode == 45 ? "Many Outs" : opcode == 47 ? "Vevara Tests" : "Stand-ins");
        return 1;
    case 51:  // can do
        return STANDIN_KIND == kInstrument && std::strcmp(static_cast<char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : 0;
    case 25: {  // events for the next block
        if (STANDIN_KIND != kInstrument)
            return 0;
        const EventList* list = static_cast<const EventList*>(ptr);
        for (int32_t i = 0; i < list->count; ++i) {
            const Event& ev = *list->events[i];
            if (ev.type != 1 || ev.byteSize != 32 || s.pendingCount == kMaxPending)
                s.wrong = true;
            else
                s.pending[s.pendingCount++] = ev;
        }
        return 1;
    }
    case effMainsChanged:
        if (STANDIN_KIND == kLatency)
            e->initialDelay = value ? kDelay : 0;
        return 0;
    default:
        return 0;
    }
}

void setParameter(AEffect* e, int32_t index, float v) {
    maybeCrashIn("setParameter");
    if (STANDIN_KIND == kCrash)
        std::abort();
    if (index == 0)
        self(e).gain = v;
}

float getParameter(AEffect* e, int32_t index) {
    maybeCrashIn("getParameter");
    return index == 0 ? self(e).gain : 0.0f;
}

void playNotes(StandIn& s, float** out, int32_t frames) {
    for (int k = 0; k < s.pendingCount; ++k)
        if (s.pending[k].deltaFrames < 0 || s.pending[k].deltaFrames >= frames ||
            (k > 0 && s.pending[k].deltaFrames < s.pending[k - 1].deltaFrames))
            s.wrong = true;
    int next = 0;
    for (int32_t i = 0; i < frames; ++i) {
        for (; next < s.pendingCount && s.pending[next].deltaFrames <= i; ++next) {
            const unsigned char* m = s.pending[next].midiData;
            const float key = static_cast<float>(m[1]) / 128.0f;
            if ((m[0] & 0xF0) == 0x90 && m[2] > 0) {
                s.level = static_cast<float>(m[2]) / 128.0f;
                s.key = key;
            } else if (((m[0] & 0xF0) == 0x80 || (m[0] & 0xF0) == 0x90) && key == s.key) {
                s.level = 0.0f;
                s.key = 0.0f;
            }
        }
        out[0][i] = s.wrong ? 9.0f : s.level;
        out[1][i] = s.wrong ? 9.0f : s.key;
    }
    s.pendingCount = 0;
}

void processReplacing(AEffect* e, float** in, float** out, int32_t frames) {
    maybeCrashIn("processReplacing");
    StandIn& s = self(e);
    if (STANDIN_KIND == kQuad || STANDIN_KIND == kCallCrash) {
        for (int c = 0; c < e->numOutputs; ++c)
            std::memcpy(out[c], in[c], sizeof(float) * static_cast<size_t>(frames));
        return;
    }
    if (STANDIN_KIND == kMany) {
        for (int c = 0; c < kManyOutputs; ++c)
            for (int32_t i = 0; i < frames; ++i)
                out[c][i] = c % 2 == 0 && c < 6 ? in[0][i] * s.gain * 2.0f / static_cast<float>(1 << (c / 2)) : 0.0f;
        return;
    }
    if (STANDIN_KIND == kHeapDamage) {
        // Unlike overwriting the allocator's records, this faults whatever
        // the host's heap looks like.
        if (!s.damaged) {
            s.damaged = true;
            const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
            const uintptr_t page = reinterpret_cast<uintptr_t>(in[0]) & ~(pageSize - 1);
            mprotect(reinterpret_cast<void*>(page), pageSize, PROT_READ);
        }
        return;
    }
    if (STANDIN_KIND == kInstrument) {
        playNotes(s, out, frames);
        return;
    }
    if (STANDIN_KIND == kCrash && s.spared < 0)
        s.spared = in[0][0] == 0.25f;
    if (STANDIN_KIND == kCrash && !s.spared)
        fault();
    if (STANDIN_KIND == kSlow) {
        usleep(2000);
        for (int c = 0; c < 2; ++c)
            std::memcpy(out[c], in[c], static_cast<size_t>(frames) * sizeof(float));
        return;
    }
    for (int32_t i = 0; i < frames; ++i) {
        if (STANDIN_KIND == kLatency) {
            for (int c = 0; c < 2; ++c) {
                out[c][i] = s.delayLine[c][s.delayPos];
                s.delayLine[c][s.delayPos] = in[c][i];
            }
            s.delayPos = (s.delayPos + 1) % kDelay;
        } else if (STANDIN_KIND == kMono) {
            const float x = in[0][i];
            out[0][i] = s.gain * 2.0f * (x + s.previous);
            s.previous = x;
        } else {
            const float ramp = static_cast<float>(s.counter++ % 100) / 100.0f;
            out[0][i] = ramp;
            out[1][i] = -ramp;
        }
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* standInMain(audioMasterCallback) __asm__("main");

extern "C" AEffect* standInMain(audioMasterCallback) {
    if (STANDIN_KIND == kEntryCrash)
        fault();
    while (STANDIN_KIND == kHang)
        pause();
    StandIn* s = new (std::nothrow) StandIn;
    if (!s)
        return nullptr;
    AEffect& r = s->record;
    r.magic = kEffectMagic;
    r.dispatcher = dispatch;
    r.setParameter = setParameter;
    r.getParameter = getParameter;
    r.processReplacing = processReplacing;
    r.numParams = 1;
    r.numInputs = STANDIN_KIND == kMono                                       ? 1
                  : STANDIN_KIND == kGenerator || STANDIN_KIND == kInstrument ? 0
                  : STANDIN_KIND == kQuad                                     ? 4
                                                                              : 2;
    r.numOutputs = STANDIN_KIND == kMono ? 1 : STANDIN_KIND == kMany ? kManyOutputs : STANDIN_KIND == kQuad ? 4 : 2;
    r.flags = effFlagsCanReplacing;
    r.object = s;
    r.uniqueID = fourCharCode('S', 't', 'd', static_cast<char>('0' + STANDIN_KIND));
    r.version = 1;
    return &r;
}
