#include <cmath>
#include <cstdio>
#include <cstring>

#include "DisplayText.h"
#include "EffectBase.h"

namespace {
// Every text is eight characters and a terminator: callers size their
// buffers to nine bytes.
void writeText(char* text, const char* literal) { std::memcpy(text, literal, displayTextBytes); }

constexpr char kMinusInfinity[displayTextBytes] = "  -oo   ";
constexpr char kNotANumber[displayTextBytes] = "  nan   ";
}  // namespace

void EffectBase::dBToString(float value, char* text) {
    if (value > 0.0f) {
        floatToString(static_cast<float>(20.0 * std::log10(static_cast<double>(value))), text);
    } else {
        writeText(text, kMinusInfinity);
    }
}

void EffectBase::hzToString(float value, char* text) {
    const float rate = getSampleRate();
    if (value == 0.0f) {
        floatToString(0.0f, text);
    } else {
        floatToString(static_cast<float>(static_cast<double>(rate) / static_cast<double>(value)), text);
    }
}

void EffectBase::msToString(float value, char* text) {
    const double milliSamples = static_cast<double>(value) * 1000.0;
    floatToString(static_cast<float>(milliSamples / static_cast<double>(getSampleRate())), text);
}

// Fixed width: sign, integer digits, point, then fraction digits cut (not
// rounded) to fill eight characters.
void EffectBase::floatToString(float value, char* text) {
    double v = value;
    if (std::isnan(v)) {
        writeText(text, kNotANumber);
        return;
    }
    const bool negative = v < 0.0;
    int used = 0;
    if (negative) {
        v = -v;
        used = 1;
    }
    // Every integer digit must fit beside the sign and the point; a cut
    // leading digit would show a plausible but wrong number. Infinities
    // land here too.
    if (v >= (negative ? 1000000.0 : 10000000.0)) {
        writeText(text, overflowText);
        return;
    }

    char integerDigits[8];
    int integerCount = 0;
    double m = std::floor(v);
    integerDigits[integerCount++] = static_cast<char>('0' + static_cast<int>(std::fmod(m, 10.0)));
    m /= 10.0;
    used += 2;
    while (m >= 1.0 && used < 8) {
        integerDigits[integerCount++] = static_cast<char>('0' + static_cast<int>(std::fmod(m, 10.0)));
        m /= 10.0;
        ++used;
    }

    char* out = text;
    if (negative) {
        *out++ = '-';
    }
    while (integerCount > 0) {
        *out++ = integerDigits[--integerCount];
    }
    *out++ = '.';

    const int fractionCount = 8 - used;
    m = std::fmod(v, 1.0) * std::pow(10.0, fractionCount);
    for (int i = fractionCount - 1; i >= 0; --i) {
        if (m <= 0.0) {
            out[i] = '0';
        } else {
            out[i] = static_cast<char>('0' + static_cast<int>(std::fmod(m, 10.0)));
            m /= 10.0;
        }
    }
    out[fractionCount] = 0;
}

void EffectBase::longToString(int32_t value, char* text) {
    if (value >= 100000000) {
        writeText(text, overflowText);
        return;
    }
    // Long negative numbers keep their first eight characters.
    char full[16];
    std::snprintf(full, sizeof full, "%7d", static_cast<int>(value));
    std::memcpy(text, full, displayTextBytes - 1);
    text[displayTextBytes - 1] = 0;
}
