// Reads its input as a sequence of host operations on a fresh effect: any
// opcode with any index, value and opt, any parameter index and float bit
// pattern, program selection, and processing calls of any size in both
// modes. After each step it checks what any host relies on: texts end
// inside their buffer, nothing is written past a buffer or into the
// inputs, and the output is finite while every parameter and input the
// host gave stayed in the normal range.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AEffect.h"
#include "EffectBase.h"
#include "createEffect.h"

namespace {

constexpr int32_t maxFrames = 2048;
constexpr int32_t guardFrames = 16;
constexpr int32_t textBytes = 24;
constexpr unsigned char guardByte = 0xA5;
constexpr float guardSample = -12345.5f;

[[noreturn]] void fault(const char* what, int32_t a = 0, int32_t b = 0) {
    std::fprintf(stderr, "invariant broken: %s (%d, %d)\n", what, a, b);
    std::abort();
}

class Input {
public:
    Input(const uint8_t* d, size_t n) : data(d), size(n) {}
    bool empty() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(byte()) << (8 * i);
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() {
        const uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// One instance and what the host has given it so far.
struct Session {
    AEffect* effect = nullptr;
    bool tainted = false;  // a parameter or sample left the normal range

    void open() {
        EffectBase* object = createEffect(hostCallback);
        if (object == nullptr)
            fault("createEffect gave null");
        effect = object->getAEffect();
        tainted = false;
    }
    void close() {
        if (effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f) != 1)
            fault("effClose did not answer 1");
        effect = nullptr;
    }
};

void checkText(const unsigned char* buffer, size_t size, int32_t opcode, int32_t index) {
    for (size_t i = textBytes; i < size; ++i)
        if (buffer[i] != guardByte)
            fault("text written past its buffer", opcode, index);
    bool touched = false;
    for (size_t i = 0; i < textBytes; ++i)
        touched = touched || buffer[i] != guardByte;
    if (!touched)
        return;
    if (std::memchr(buffer, 0, textBytes) == nullptr)
        fault("unterminated text", opcode, index);
    const bool parameterText = opcode >= effGetParamLabel && opcode <= effGetParamName;
    if (parameterText && static_cast<uint32_t>(index) >= 6)
        fault("text for a parameter that does not exist", opcode, index);
}

void dispatch(Session& s, Input& in) {
    const int32_t opcode = static_cast<int8_t>(in.byte());
    const int32_t index = in.i32();
    intptr_t value = in.i32();
    const float opt = in.f32();
    AEffect* e = s.effect;

    unsigned char text[textBytes + 32];
    std::memset(text, guardByte, sizeof text);
    std::vector<char> hostText;
    std::vector<unsigned char> chunk;
    void* chunkOrRect = nullptr;
    unsigned char scratch[256] = {};
    void* ptr = scratch;

    switch (opcode) {
    case effClose:
        s.close();
        s.open();
        return;
    case effSetProgramName: {
        const size_t length = in.byte();
        for (size_t i = 0; i < length; ++i)
            hostText.push_back(static_cast<char>(in.byte()));
        hostText.push_back(0);
        ptr = hostText.data();
        break;
    }
    case effGetProgramName:
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
        ptr = text;
        break;
    case effEditGetRect:
    case effGetChunk:
        ptr = &chunkOrRect;
        break;
    case effSetChunk:
        // A host passes the size of the data it hands over.
        chunk.resize(in.byte());
        for (auto& b : chunk)
            b = in.byte();
        value = static_cast<intptr_t>(chunk.size());
        ptr = chunk.empty() ? scratch : chunk.data();
        break;
    default:
        break;
    }

    const intptr_t answer = e->dispatcher(e, opcode, index, value, ptr, opt);

    switch (opcode) {
    case effGetProgramName:
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
        checkText(text, sizeof text, opcode, index);
        break;
    case effGetProgram:
        if (answer < 0 || answer >= e->numPrograms)
            fault("current program out of range", static_cast<int32_t>(answer));
        break;
    case effGetChunk:
        if (answer > 0 && chunkOrRect == nullptr)
            fault("chunk size without data");
        if (answer > 0) {
            volatile unsigned char sink = 0;
            const auto* bytes = static_cast<const unsigned char*>(chunkOrRect);
            for (intptr_t i = 0; i < answer; ++i)
                sink = static_cast<unsigned char>(sink ^ bytes[i]);
        }
        break;
    default:
        break;
    }
}

void setParameter(Session& s, Input& in) {
    const uint8_t selector = in.byte();
    // Mostly real indices, sometimes any 32-bit number.
    const int32_t index = selector < 200 ? selector % 8 : in.i32();
    const float value = in.f32();
    // Non-finite writes count as normal: the effect must shrug them off.
    if (static_cast<uint32_t>(index) < 6 && std::isfinite(value) && !(value >= 0.0f && value <= 1.0f))
        s.tainted = true;
    s.effect->setParameter(s.effect, index, value);
    const float back = s.effect->getParameter(s.effect, index);
    if (static_cast<uint32_t>(index) >= 6 && back != 0.0f)
        fault("parameter beyond the range reads nonzero", index);
    if (!s.tainted && static_cast<uint32_t>(index) < 6 && !(back >= 0.0f && back <= 1.0f))
        fault("parameter reads outside 0..1", index);
}

void process(Session& s, Input& in) {
    const uint8_t mode = in.byte();
    const bool replacing = (mode & 1) != 0;
    const bool inPlace = replacing && (mode & 2) != 0;
    int32_t frames = static_cast<int16_t>(in.u32() & 0xFFFF);
    if (frames > maxFrames)
        frames %= maxFrames + 1;

    std::vector<float> buffers[4];
    for (auto& b : buffers)
        b.assign(maxFrames + guardFrames, guardSample);
    // Input: noise, a constant, full-scale steps, or raw bit patterns.
    const uint8_t kind = in.byte();
    uint32_t seed = in.u32();
    const float constant = in.f32();
    for (int32_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            float x;
            switch (kind % 4) {
            case 0:
                seed = seed * 1664525u + 1013904223u;
                x = static_cast<float>(static_cast<int32_t>(seed)) * 4.656613e-10f;
                break;
            case 1:
                x = constant;
                break;
            case 2:
                x = ((i / (1 + kind / 4)) % 2 == 0) ? 1.0f : -1.0f;
                break;
            default:
                x = in.f32();
                break;
            }
            // The fuzz stages scale by the square of a sudden new peak, so
            // finite output is owed only for samples a host could mean.
            if (!(std::fabs(x) <= 1e6f))
                s.tainted = true;
            buffers[c][static_cast<size_t>(i)] = x;
        }
    }
    if (!replacing)
        for (int c = 2; c < 4; ++c)
            std::fill(buffers[c].begin(), buffers[c].begin() + std::max(frames, 0), 0.0f);
    const std::vector<float> inputCopy[2] = {buffers[0], buffers[1]};
    const std::vector<float> outputCopy[2] = {buffers[2], buffers[3]};

    float* inputs[2] = {buffers[0].data(), buffers[1].data()};
    float* outputs[2] = {inPlace ? buffers[0].data() : buffers[2].data(),
                         inPlace ? buffers[1].data() : buffers[3].data()};
    (replacing ? s.effect->processReplacing : s.effect->process)(s.effect, inputs, outputs, frames);

    const int32_t used = std::max(frames, 0);
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& inBuf = buffers[c];
        const std::vector<float>& outBuf = inPlace ? buffers[c] : buffers[2 + c];
        const std::vector<float>& outBefore = inPlace ? inputCopy[c] : outputCopy[c];
        // Nothing past the frames handed over, and no write to the inputs.
        if (std::memcmp(outBuf.data() + used, outBefore.data() + used,
                        (outBuf.size() - static_cast<size_t>(used)) * sizeof(float)) != 0)
            fault("output written past the frames", frames);
        if (!inPlace && std::memcmp(inBuf.data(), inputCopy[c].data(), inBuf.size() * sizeof(float)) != 0)
            fault("input buffer written", frames);
        if (!s.tainted)
            for (int32_t i = 0; i < used; ++i)
                if (!std::isfinite(outBuf[static_cast<size_t>(i)]))
                    fault("non-finite output", c, i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    Session s;
    s.open();
    for (int step = 0; step < 256 && !in.empty(); ++step) {
        switch (in.byte() % 4) {
        case 0:
            dispatch(s, in);
            break;
        case 1:
            setParameter(s, in);
            break;
        case 2: {
            const intptr_t program = static_cast<int8_t>(in.byte());
            s.effect->dispatcher(s.effect, effSetProgram, 0, program, nullptr, 0.0f);
            break;
        }
        default:
            process(s, in);
            break;
        }
    }
    s.close();
    return 0;
}
