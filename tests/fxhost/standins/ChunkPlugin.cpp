// A plug-in that keeps its state as opaque chunks, as many third-party ones
// do, with the name clashes real plug-ins have: two parameters called
// "Mix", two programs called "Warm". Its output is its input times Level;
// a program chunk is Level's four bytes followed by whatever the host gave
// last, so a chunk that went astray shows in the audio.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "AEffect.h"

namespace {

constexpr int kPrograms = 3;
constexpr int kParams = 3;

// The name holds 24 characters and a terminator. The extra field keeps the bytes after the first
// four of the last program chunk set for this program.
struct Program {
    char name[25];
    float params[kParams];
    std::vector<unsigned char> extra;
};

// The record is the object the host holds; its object pointer leads back here. The answer field
// owns the bytes returned by effGetChunk, which stay valid until the next effGetChunk replaces
// them.
struct ChunkPlugin {
    AEffect record{};
    Program programs[kPrograms];
    int current = 0;
    std::vector<unsigned char> bank, answer;
};

// Recovers the plug-in from the record's object pointer, which chunkMain sets.
ChunkPlugin& self(AEffect* e) { return *static_cast<ChunkPlugin*>(e->object); }

// Writes at most 23 characters and a terminator, however long the text is.
void copyText(void* ptr, const std::string& text) { std::snprintf(static_cast<char*>(ptr), 24, "%s", text.c_str()); }

intptr_t dispatcher(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float) {
    ChunkPlugin& p = self(e);
    // Taken before the switch, so every case that uses it works on the program current when the
    // opcode arrives.
    Program& program = p.programs[p.current];
    switch (opcode) {
    case effClose:
        // The record is a member of p, so nothing may touch e or p after this.
        delete &p;
        return 1;
    case effSetProgram:
        // An out-of-range program number is ignored and the current one kept.
        if (value >= 0 && value < kPrograms)
            p.current = static_cast<int>(value);
        return 0;
    case effGetProgram:
        return p.current;
    case effSetProgramName:
        std::snprintf(program.name, sizeof program.name, "%s", static_cast<const char*>(ptr));
        return 0;
    case effGetProgramName:
        copyText(ptr, program.name);
        return 0;
    case effGetParamName:
        copyText(ptr, index == 0 ? "Level" : "Mix");
        return 0;
    case effGetParamLabel:
        copyText(ptr, "");
        return 0;
    case effGetParamDisplay: {
        // The unit inside the display text, and level in tenths of a dB.
        const float v = program.params[index];
        char text[32];
        if (index == 0 && v > 0)
            std::snprintf(text, sizeof text, "%.1f dB", 20 * std::log10(v));
        else if (index == 0)
            std::snprintf(text, sizeof text, "-inf dB");
        else
            std::snprintf(text, sizeof text, "%d%%", static_cast<int>(std::lround(v * 100)));
        copyText(ptr, text);
        return 0;
    }
    case effGetChunk: {
        // Index 0 asks for the bank, returned exactly as last set. Any other index builds a
        // program chunk from Level's raw bytes in host order plus the extra bytes; a fresh program
        // gives 4 bytes.
        if (index == 0) {
            p.answer = p.bank;
        } else {
            p.answer.assign(4, 0);
            std::memcpy(p.answer.data(), &program.params[0], 4);
            p.answer.insert(p.answer.end(), program.extra.begin(), program.extra.end());
        }
        *static_cast<void**>(ptr) = p.answer.data();
        return static_cast<intptr_t>(p.answer.size());
    }
    case effSetChunk: {
        const unsigned char* bytes = static_cast<const unsigned char*>(ptr);
        // A bank chunk is kept whole. A program chunk under 4 bytes changes nothing, yet 1 is
        // still returned.
        if (index == 0) {
            p.bank.assign(bytes, bytes + value);
        } else if (value >= 4) {
            std::memcpy(&program.params[0], bytes, 4);
            program.extra.assign(bytes + 4, bytes + value);
        }
        return 1;
    }
    default:
        return 0;
    }
}

void setParameter(AEffect* e, int32_t index, float value) {
    if (index >= 0 && index < kParams)
        self(e).programs[self(e).current].params[index] = value;
}

float getParameter(AEffect* e, int32_t index) {
    return index >= 0 && index < kParams ? self(e).programs[self(e).current].params[index] : 0.0f;
}

void processReplacing(AEffect* e, float** in, float** out, int32_t frames) {
    // Level is read from the current program, so switching programs changes the gain from the next
    // block on.
    const float level = self(e).programs[self(e).current].params[0];
    for (int c = 0; c < 2; ++c)
        for (int32_t i = 0; i < frames; ++i)
            out[c][i] = in[c][i] * level;
}

}  // namespace

// The asm label exports the entry under the symbol name "main", the name a loader looks up.
extern "C" __attribute__((visibility("default"))) AEffect* chunkMain(audioMasterCallback) __asm__("main");

extern "C" AEffect* chunkMain(audioMasterCallback) {
    ChunkPlugin* p = new (std::nothrow) ChunkPlugin;
    if (!p)
        return nullptr;
    const char* names[kPrograms] = {"Clean", "Warm", "Warm"};
    for (int i = 0; i < kPrograms; ++i) {
        std::snprintf(p->programs[i].name, sizeof p->programs[i].name, "%s", names[i]);
        p->programs[i].params[0] = 1.0f;
        p->programs[i].params[1] = p->programs[i].params[2] = 0.5f;
    }
    const char bank[] = "bank state";
    // sizeof keeps the terminating NUL, so the initial bank chunk is 11 bytes.
    p->bank.assign(bank, bank + sizeof bank);
    AEffect& r = p->record;
    r.magic = kEffectMagic;
    r.dispatcher = dispatcher;
    r.setParameter = setParameter;
    r.getParameter = getParameter;
    r.processReplacing = processReplacing;
    r.numPrograms = kPrograms;
    r.numParams = kParams;
    r.numInputs = r.numOutputs = 2;
    // The chunk flag makes a host save state through effGetChunk and effSetChunk instead of
    // through parameter values.
    r.flags = effFlagsCanReplacing | effFlagsProgramChunks;
    r.object = p;
    r.uniqueID = fourCharCode('C', 'h', 'n', 'k');
    r.version = 3;
    r.ioRatio = 1.0f;
    return &r;
}
