/*
 * Drives an effect through its AEffect record the way a host does, with each dispatcher, parameter
 * and processing call wrapped in a CallerStateCheck. A ClassicHost either creates the effect
 * in-process through createEffect with a chosen callback or takes over a record returned by
 * `main`. text() reads into 24 bytes followed by guard bytes and reports overruns and unterminated
 * texts. effClose goes out once, from close() or from the destructor.
 */
#include "ClassicHost.h"

#include <cstring>
#include <stdexcept>

#include "EffectBase.h"
#include "createEffect.h"

intptr_t strictHostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// useHostLocale runs before the check takes its snapshot, so the host locale is the baseline
// creation is measured against.
ClassicHost::ClassicHost(audioMasterCallback callback) {
    useHostLocale();
    EffectBase* object;
    {
        CallerStateCheck check("creation");
        object = createEffect(callback);
    }
    if (object == nullptr)
        throw std::runtime_error("createEffect returned null");
    effect = object->getAEffect();
}

ClassicHost::ClassicHost(AEffect* record) : effect(record) {
    useHostLocale();
    if (effect == nullptr)
        throw std::runtime_error("no record");
}

EffectBase* ClassicHost::object() { return static_cast<EffectBase*>(effect->object); }

void ClassicHost::renameProgram(const char* name) {
    // The dispatcher takes a writable pointer, so the name is copied into a string the effect may
    // write through instead of passing a literal.
    std::string copy(name);
    dispatch(effSetProgramName, 0, 0, &copy[0]);
}

ClassicHost::~ClassicHost() {
    if (effect != nullptr)
        close();
}

intptr_t ClassicHost::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    CallerStateCheck check("dispatcher");
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void ClassicHost::set(int32_t index, float value) {
    CallerStateCheck check("setParameter");
    effect->setParameter(effect, index, value);
}

float ClassicHost::get(int32_t index) {
    CallerStateCheck check("getParameter");
    return effect->getParameter(effect, index);
}

std::optional<std::string> ClassicHost::text(int32_t opcode, int32_t index) {
    unsigned char buffer[textBytes + 32];
    std::memset(buffer, guardByte, sizeof buffer);
    dispatch(opcode, index, 0, buffer);
    for (size_t i = textBytes; i < sizeof buffer; ++i) {
        if (buffer[i] != guardByte) {
            ADD_FAILURE() << "opcode " << opcode << " index " << index << " wrote past its " << textBytes
                          << "-byte buffer at " << i;
            break;
        }
    }
    bool touched = false;
    for (size_t i = 0; i < textBytes; ++i)
        touched = touched || buffer[i] != guardByte;
    if (!touched)
        return std::nullopt;
    const void* end = std::memchr(buffer, 0, textBytes);
    if (end == nullptr) {
        ADD_FAILURE() << "opcode " << opcode << " index " << index << " left an unterminated text";
        return std::string(reinterpret_cast<char*>(buffer), textBytes);
    }
    return std::string(reinterpret_cast<char*>(buffer));
}

void ClassicHost::run(bool replacing, float* const* inputs, float* const* outputs, int32_t frames) {
    CallerStateCheck check(replacing ? "processReplacing" : "process");
    (replacing ? effect->processReplacing : effect->process)(effect, const_cast<float**>(inputs),
                                                             const_cast<float**>(outputs), frames);
}

// The frame count comes from `in`, so `out` must hold at least as many frames.
void ClassicHost::run(bool replacing, const Stereo& in, Stereo& out) {
    float* inputs[2] = {const_cast<float*>(in.left.data()), const_cast<float*>(in.right.data())};
    float* outputs[2] = {out.left.data(), out.right.data()};
    run(replacing, inputs, outputs, static_cast<int32_t>(in.frames()));
}

void ClassicHost::close() {
    intptr_t answer;
    {
        CallerStateCheck check("effClose");
        answer = effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    effect = nullptr;
    // effClose must answer 1; the record was cleared first so the destructor does not close again.
    EXPECT_EQ(answer, 1);
}
