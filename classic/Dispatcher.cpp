#include <cmath>

#include "EffectBase.h"

namespace {
constexpr int32_t kIdentifyAnswer = fourCharCode('N', 'v', 'E', 'f');

// The meter's float scaled to the host's integer range. A level far out of
// range (or not a number) must not reach an undefined conversion.
intptr_t scaleVu(float vu) {
    const double scaled = static_cast<double>(vu) * 32767.0;
    if (std::isnan(scaled)) {
        return 0;
    }
    if (scaled >= 2147483647.0) {
        return INT32_MAX;
    }
    if (scaled <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(scaled);
}
}  // namespace

intptr_t EffectBase::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    intptr_t result = 0;
    switch (opcode) {
    case effOpen:
        open();
        break;
    case effClose:
        close();
        break;
    case effSetProgram:
        // The value is pointer-sized and comes straight from the host:
        // a negative or huge number has no program behind it.
        if (value >= 0 && value < programCount) {
            setProgram(static_cast<int32_t>(value));
        }
        break;
    case effGetProgram:
        result = getProgram();
        break;
    case effSetProgramName:
        setProgramName(static_cast<char*>(ptr));
        break;
    case effGetProgramName:
        getProgramName(static_cast<char*>(ptr));
        break;
    case effGetParamLabel:
        getParamLabel(index, static_cast<char*>(ptr));
        break;
    case effGetParamDisplay:
        getParamDisplay(index, static_cast<char*>(ptr));
        break;
    case effGetParamName:
        getParamName(index, static_cast<char*>(ptr));
        break;
    case effGetVu:
        result = scaleVu(getVu());
        break;
    case effSetSampleRate:
        setSampleRate(opt);
        break;
    case effSetBlockSize:
        setBlockSize(static_cast<int32_t>(value));
        break;
    case effMainsChanged:
        if (value == 0) {
            suspend();
        } else {
            resume();
        }
        break;
    case effEditGetRect:
        if (editor) {
            result = editor->editGetRect(ptr);
        }
        break;
    case effEditOpen:
        if (editor) {
            result = editor->editOpen(ptr);
        }
        break;
    case effEditClose:
        if (editor) {
            editor->editClose();
        }
        break;
    case effEditIdle:
        if (editor) {
            editor->editIdle();
        }
        break;
    case effIdentify:
        result = kIdentifyAnswer;
        break;
    case effGetChunk:
        result = getChunk(static_cast<void**>(ptr), index != 0);
        break;
    case effSetChunk:
        result = setChunk(ptr, static_cast<int32_t>(value), index != 0);
        break;
    default:
        // Drawing, mouse, key, top and sleep requests, and unknown
        // opcodes, have nothing to answer.
        break;
    }
    return result;
}
