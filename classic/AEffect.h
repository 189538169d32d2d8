// The effect record and the host callback, laid out as hosts of this
// plug-in interface expect them on the platform's pointer width.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct AEffect;

// Value and result are pointer-sized: 32 bits on a 32-bit host, 64 on a
// 64-bit one.
typedef intptr_t (*audioMasterCallback)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                        float opt);
typedef intptr_t (*AEffectDispatcherProc)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                          float opt);
typedef void (*AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
typedef void (*AEffectSetParameterProc)(AEffect* effect, int32_t index, float value);
typedef float (*AEffectGetParameterProc)(AEffect* effect, int32_t index);

struct AEffect {
    int32_t magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t resvd1;
    intptr_t resvd2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    AEffectProcessProc processReplacing;
    // Later hosts read a double-precision processing pointer at the start
    // of this area; it must stay null.
    char future[56 + sizeof(void*)];
};

}  // extern "C"

// Four-character codes keep the first character in the most significant byte.
constexpr int32_t fourCharCode(char a, char b, char c, char d) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

constexpr int32_t kEffectMagic = fourCharCode('V', 's', 't', 'P');

enum AEffectFlags : int32_t {
    effFlagsHasEditor = 1,
    effFlagsHasClip = 2,
    effFlagsHasVu = 4,
    effFlagsCanMono = 8,
    effFlagsCanReplacing = 16,
    effFlagsProgramChunks = 32,
};

// The dispatcher's opcodes, in order from 0: one list gives the enum and
// the names messages use.
#define VEVARA_EFFECT_OPCODES(X) \
    X(effOpen)                   \
    X(effClose)                  \
    X(effSetProgram)             \
    X(effGetProgram)             \
    X(effSetProgramName)         \
    X(effGetProgramName)         \
    X(effGetParamLabel)          \
    X(effGetParamDisplay)        \
    X(effGetParamName)           \
    X(effGetVu)                  \
    X(effSetSampleRate)          \
    X(effSetBlockSize)           \
    X(effMainsChanged)           \
    X(effEditGetRect)            \
    X(effEditOpen)               \
    X(effEditClose)              \
    X(effEditDraw)               \
    X(effEditMouse)              \
    X(effEditKey)                \
    X(effEditIdle)               \
    X(effEditTop)                \
    X(effEditSleep)              \
    X(effIdentify)               \
    X(effGetChunk)               \
    X(effSetChunk)

#define VEVARA_OPCODE_ENUM(name) name,
enum AEffectOpcodes : int32_t { VEVARA_EFFECT_OPCODES(VEVARA_OPCODE_ENUM) };
#undef VEVARA_OPCODE_ENUM

// "effOpen" for effOpen; null for an opcode not in the list.
constexpr const char* effectOpcodeName(int32_t opcode) {
    switch (opcode) {
#define VEVARA_OPCODE_CASE(name) \
    case name:                   \
        return #name;
        VEVARA_EFFECT_OPCODES(VEVARA_OPCODE_CASE)
#undef VEVARA_OPCODE_CASE
    default:
        return nullptr;
    }
}
static_assert(effOpen == 0 && effSetChunk == 24, "opcode numbers");

enum AudioMasterOpcodes : int32_t {
    audioMasterAutomate = 0,
    audioMasterVersion,
    audioMasterCurrentId,
    audioMasterIdle,
    audioMasterPinConnected,
};

// The layout is part of the binary interface: 144 bytes with 4-byte
// pointers, 192 with 8-byte pointers.
#define VEVARA_AT(field, off32, off64) \
    static_assert(offsetof(AEffect, field) == (sizeof(void*) == 4 ? (off32) : (off64)), #field)
VEVARA_AT(magic, 0, 0);
VEVARA_AT(dispatcher, 4, 8);
VEVARA_AT(process, 8, 16);
VEVARA_AT(setParameter, 12, 24);
VEVARA_AT(getParameter, 16, 32);
VEVARA_AT(numPrograms, 20, 40);
VEVARA_AT(numParams, 24, 44);
VEVARA_AT(numInputs, 28, 48);
VEVARA_AT(numOutputs, 32, 52);
VEVARA_AT(flags, 36, 56);
VEVARA_AT(resvd1, 40, 64);
VEVARA_AT(resvd2, 44, 72);
VEVARA_AT(initialDelay, 48, 80);
VEVARA_AT(realQualities, 52, 84);
VEVARA_AT(offQualities, 56, 88);
VEVARA_AT(ioRatio, 60, 92);
VEVARA_AT(object, 64, 96);
VEVARA_AT(user, 68, 104);
VEVARA_AT(uniqueID, 72, 112);
VEVARA_AT(version, 76, 116);
VEVARA_AT(processReplacing, 80, 120);
VEVARA_AT(future, 84, 128);
#undef VEVARA_AT
static_assert(sizeof(AEffect) == (sizeof(void*) == 4 ? 144 : 192), "AEffect size");
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "unsupported pointer width");
