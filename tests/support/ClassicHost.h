// The test host for the classic interface: drives the effect through its
// record only, as a strict host does. Text requests get a guarded buffer,
// and every call is checked for leaving the process's locale and the
// caller's floating-point control state as it found them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "AEffect.h"
#include "CallerState.h"
#include "EffectBase.h"
#include "Stereo.h"

// Answers the version query like a current host; nothing else.
intptr_t strictHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

enum Param : int32_t { filterTypeParam, cutoffParam, qFactorParam, distoTypeParam, thresholdParam, gainParam };

class ClassicHost {
public:
    static constexpr int32_t textBytes = 24;  // what hosts give for every text
    static constexpr unsigned char guardByte = 0xA5;

    // An in-process instance, as `main` would create it; hosts that give
    // no callback exist too.
    explicit ClassicHost(audioMasterCallback callback = strictHostCallback);
    // Takes over a record that `main` returned.
    explicit ClassicHost(AEffect* record);
    ~ClassicHost();
    ClassicHost(const ClassicHost&) = delete;
    ClassicHost& operator=(const ClassicHost&) = delete;

    AEffect* record() { return effect; }
    // The object behind the record, for tests that reach past the record.
    EffectBase* object();

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    void set(int32_t index, float value);
    float get(int32_t index);
    void selectProgram(intptr_t program) { dispatch(effSetProgram, 0, program); }
    int32_t program() { return static_cast<int32_t>(dispatch(effGetProgram)); }
    void renameProgram(const char* name);

    // A text opcode into a 24-byte buffer followed by guard bytes. Fails the
    // test when the text is unterminated or anything past the buffer is
    // written; nullopt when nothing was written at all.
    std::optional<std::string> text(int32_t opcode, int32_t index = 0);
    std::string display(int32_t index) { return text(effGetParamDisplay, index).value_or(untouched); }
    std::string programName() { return text(effGetProgramName).value_or(untouched); }
    static constexpr const char* untouched = "<untouched>";

    // processReplacing or process over `frames` frames of the given channels.
    void run(bool replacing, float* const* inputs, float* const* outputs, int32_t frames);
    void replace(const Stereo& in, Stereo& out) { run(true, in, out); }
    void accumulate(const Stereo& in, Stereo& out) { run(false, in, out); }
    Stereo replaced(const Stereo& in) {
        Stereo out(in.frames(), 12345.0f);
        replace(in, out);
        return out;
    }

    // Sends effClose; the record is gone afterwards.
    void close();

private:
    void run(bool replacing, const Stereo& in, Stereo& out);

    AEffect* effect;
};
