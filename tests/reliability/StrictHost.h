// A strict host: drives the effect through its record only, hands text
// requests a guarded buffer, and checks around every call that the effect
// leaves the process's locale and the caller's floating-point control
// state as it found them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "AEffect.h"

// What a plug-in call must not change behind the host's back. Fixed-size
// fields only: captured inside allocation-counting windows too.
struct CallerState {
    char locale[160];
    char decimalPoint[8];
    int rounding;
    int enabledTraps;
    unsigned sseControl;     // MXCSR without its sticky status flags
    unsigned short x87Control;

    static CallerState capture();
    bool operator==(const CallerState& other) const;
    std::string describe() const;
};

// Checks the caller's state when it goes out of scope.
class CallerStateCheck {
public:
    explicit CallerStateCheck(const char* what) : call(what), before(CallerState::capture()) {}
    ~CallerStateCheck();

private:
    const char* call;
    CallerState before;
};

// Selects a named locale other than "C" once, so that a plug-in that
// resets the locale is seen.
void useHostLocale();

// Answers the version query like a current host; nothing else.
intptr_t strictHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                            float opt);

class StrictHost {
public:
    static constexpr int32_t textBytes = 24;  // what hosts give for every text
    static constexpr unsigned char guardByte = 0xA5;

    // An in-process instance, as `main` would create it.
    StrictHost();
    // Takes over a record that `main` returned.
    explicit StrictHost(AEffect* record);
    ~StrictHost();
    StrictHost(const StrictHost&) = delete;
    StrictHost& operator=(const StrictHost&) = delete;

    AEffect* record() { return effect; }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    void set(int32_t index, float value);
    float get(int32_t index);
    void selectProgram(intptr_t program) { dispatch(effSetProgram, 0, program); }
    int32_t program() { return static_cast<int32_t>(dispatch(effGetProgram)); }

    // A text opcode into a 24-byte buffer followed by guard bytes. Fails the
    // test when the text is unterminated or anything past the buffer is
    // written; nullopt when nothing was written at all.
    std::optional<std::string> text(int32_t opcode, int32_t index = 0);

    // processReplacing or process over `frames` frames of the given channels.
    void run(bool replacing, float* const* inputs, float* const* outputs, int32_t frames);

    // Sends effClose; the record is gone afterwards.
    void close();

private:
    AEffect* effect;
};
