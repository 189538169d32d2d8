// The value display helpers with any float bit pattern, any integer and
// any sample rate: each text ends inside nine bytes and holds at most
// eight characters, whatever the number.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EffectBase.h"
#include "createEffect.h"

namespace {

constexpr size_t textBytes = 9;
constexpr unsigned char guardByte = 0xA5;

// Created on the first call with no host callback, then reused across all inputs, so a sample rate
// set by one record stays for the next.
EffectBase& effect() {
    static EffectBase* object = createEffect(nullptr);
    return *object;
}

float floatFrom(const uint8_t* bytes) {
    float f;
    std::memcpy(&f, bytes, sizeof f);
    return f;
}

}  // namespace

// Each nine-byte record uses byte 0 to pick a helper (modulo 5), bytes 1 to 4 as both the float
// value and the integer, and bytes 5 to 8 as the sample rate. Trailing bytes shorter than a record
// are ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EffectBase& e = effect();
    for (size_t at = 0; at + 9 <= size; at += 9) {
        const uint8_t helper = data[at];
        const float value = floatFrom(data + at + 1);
        e.setSampleRate(floatFrom(data + at + 5));
        int32_t integer;
        std::memcpy(&integer, data + at + 1, sizeof integer);

        // Sixteen guard bytes sit past the nine-byte text, so any write beyond it changes a guard.
        unsigned char text[textBytes + 16];
        std::memset(text, guardByte, sizeof text);
        char* out = reinterpret_cast<char*>(text);
        switch (helper % 5) {
        case 0:
            e.floatToString(value, out);
            break;
        case 1:
            e.dBToString(value, out);
            break;
        case 2:
            e.hzToString(value, out);
            break;
        case 3:
            e.msToString(value, out);
            break;
        default:
            e.longToString(integer, out);
            break;
        }
        for (size_t i = textBytes; i < sizeof text; ++i)
            if (text[i] != guardByte) {
                std::fprintf(stderr, "helper %d wrote past nine bytes\n", helper % 5);
                std::abort();
            }
        // The terminator must fall inside the first nine bytes, which limits the text to eight
        // characters.
        const void* end = std::memchr(text, 0, textBytes);
        if (end == nullptr) {
            std::fprintf(stderr, "helper %d left an unterminated or too long text\n", helper % 5);
            std::abort();
        }
        if (std::strlen(out) == 0) {
            std::fprintf(stderr, "helper %d wrote an empty text\n", helper % 5);
            std::abort();
        }
    }
    return 0;
}
