// Drives the effect the way a host does: through the record's dispatcher
// and entry functions only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "AEffect.h"
#include "EffectBase.h"
#include "createEffect.h"

// Two channels of equal length; frames() reads the left one.
struct Stereo {
    std::vector<float> left, right;

    explicit Stereo(size_t frames = 0, float fill = 0.0f) : left(frames, fill), right(frames, fill) {}
    size_t frames() const { return left.size(); }
    // Compares with memcmp, so +0 and -0 differ. Empty buffers skip memcmp, whose data pointers
    // may then be null.
    bool operator==(const Stereo& other) const {
        if (frames() != other.frames()) return false;
        return frames() == 0 ||
               (std::memcmp(left.data(), other.left.data(), frames() * sizeof(float)) == 0 &&
               std::memcmp(right.data(), other.right.data(), frames() * sizeof(float)) == 0);
    }
};

// A seeded mt19937 gives repeatable noise; each frame draws left and then right, so a longer
// buffer keeps the same earlier frames.
inline Stereo noise(size_t frames, uint32_t seed, float amplitude = 1.0f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> sample(-amplitude, amplitude);
    Stereo s(frames);
    for (size_t i = 0; i < frames; ++i) {
        s.left[i] = sample(rng);
        s.right[i] = sample(rng);
    }
    return s;
}

class Plugin {
public:
    // Creates the effect with no host callback and throws if creation returns null.
    Plugin() {
        EffectBase* object = createEffect(nullptr);
        if (object == nullptr) throw std::runtime_error("createEffect returned null");
        effect = object->getAEffect();
    }
    // Closes through effClose; copying is deleted so the close happens once per effect.
    ~Plugin() { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    AEffect* record() { return effect; }
    EffectBase* object() { return static_cast<EffectBase*>(effect->object); }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    void set(int32_t index, float value) { effect->setParameter(effect, index, value); }
    float get(int32_t index) { return effect->getParameter(effect, index); }
    void selectProgram(intptr_t program) { dispatch(effSetProgram, 0, program); }
    int32_t program() { return static_cast<int32_t>(dispatch(effGetProgram)); }
    void renameProgram(const char* name) {
        // Copied into a mutable string because the dispatcher takes a non-const pointer.
        std::string copy(name);
        dispatch(effSetProgramName, 0, 0, &copy[0]);
    }

    // Text opcodes into a guarded buffer; "<untouched>" when nothing was written.
    std::string text(int32_t opcode, int32_t index = 0) {
        char buffer[64];
        // Fills the buffer with guardByte; if the first byte is unchanged, nothing was written.
        // strnlen keeps the read within 64 bytes when no terminator was written.
        std::memset(buffer, guardByte, sizeof buffer);
        dispatch(opcode, index, 0, buffer);
        if (static_cast<unsigned char>(buffer[0]) == guardByte) return "<untouched>";
        return std::string(buffer, strnlen(buffer, sizeof buffer));
    }
    std::string display(int32_t index) { return text(effGetParamDisplay, index); }
    std::string programName() { return text(effGetProgramName); }

    void replace(const Stereo& in, Stereo& out) { run(effect->processReplacing, in, out); }
    void accumulate(const Stereo& in, Stereo& out) { run(effect->process, in, out); }
    Stereo replaced(const Stereo& in) {
        // Prefilled with 12345 so any frame the effect leaves unwritten shows up.
        Stereo out(in.frames(), 12345.0f);
        replace(in, out);
        return out;
    }

    static constexpr unsigned char guardByte = 0xA5;

private:
    void run(AEffectProcessProc proc, const Stereo& in, Stereo& out) {
        // const_cast because the processing signature takes float** for the inputs too.
        float* inputs[2] = {const_cast<float*>(in.left.data()), const_cast<float*>(in.right.data())};
        float* outputs[2] = {out.left.data(), out.right.data()};
        // The frame count is narrowed to int32 as the signature requires.
        proc(effect, inputs, outputs, static_cast<int32_t>(in.frames()));
    }

    AEffect* effect;
};

// Parameter indices in the order the effect's setParameter uses them.
enum Param : int32_t { filterTypeParam, cutoffParam, qFactorParam, distoTypeParam, thresholdParam, gainParam };
