// Parameter value texts: exact characters, never more than nine bytes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "RecordingEffect.h"

namespace {

// Selects which text helper a case calls.
enum class Helper { Float, DB, Hz, Ms, Long };

struct DisplayCase {
    Helper helper;
    double value;
    const char* text;
    // Only the Hz and ms helpers depend on the rate; every other case keeps the default.
    float sampleRate = 44100.0f;
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The text every helper gives when the number does not fit.
constexpr const char* kHuge = " Huge!  ";

// Worked rows: 0.7 becomes the float 0.69999999 and is cut to "0.699999". Hz 100 at 44100 gives
// 44100 / 100 = 441. Ms 441 samples at 44100 give 10 ms. dB 2 gives 20·log10(2) ≈ 6.0206, shown as
// "6.020599". Long pads to seven characters and cuts long negatives to eight. Hz 0 gives
// "0.000000", but Hz 0.001 gives 44,100,000, which is Huge.
const DisplayCase kDisplayCases[] = {
    {Helper::Float, 0, "0.000000"},
    {Helper::Float, -0.0, "0.000000"},
    {Helper::Float, 1, "1.000000"},
    {Helper::Float, 12.5, "12.50000"},
    {Helper::Float, -3.25, "-3.25000"},
    {Helper::Float, -0.5, "-0.50000"},
    {Helper::Float, 0.7, "0.699999"},  // cut, not rounded
    {Helper::Float, 0.0001, "0.000099"},
    {Helper::Float, 3.14159, "3.141590"},
    {Helper::Float, 123456.7, "123456.7"},
    {Helper::Float, 1234567.5, "1234567."},
    {Helper::Float, 9999999, "9999999."},
    {Helper::Float, -999999, "-999999."},
    {Helper::Float, -999999.5, "-999999."},
    {Helper::Float, 1e-45, "0.000000"},
    {Helper::Float, -1e-45, "-0.00000"},
    {Helper::Float, 100000000, kHuge},
    {Helper::Float, -10000000, kHuge},
    // Integer digits that would not fit are not cut off the front.
    {Helper::Float, 10000000, kHuge},
    {Helper::Float, 12345678, kHuge},
    {Helper::Float, 99999990, kHuge},
    {Helper::Float, -1000000, kHuge},
    {Helper::Float, -9999999, kHuge},
    {Helper::Float, FLT_MAX, kHuge},
    {Helper::Float, kInf, kHuge},
    {Helper::Float, -kInf, kHuge},
    {Helper::Float, kNaN, "  nan   "},
    {Helper::Float, -kNaN, "  nan   "},

    {Helper::DB, 1, "0.000000"},
    {Helper::DB, 2, "6.020599"},
    {Helper::DB, 0.5, "-6.02059"},
    {Helper::DB, 10, "20.00000"},
    {Helper::DB, 0.001, "-60.0000"},
    {Helper::DB, 0, "  -oo   "},
    {Helper::DB, -0.0, "  -oo   "},
    {Helper::DB, -1, "  -oo   "},
    {Helper::DB, -kInf, "  -oo   "},
    {Helper::DB, kInf, kHuge},
    // Only a level above 0 has a logarithm; NaN is no exception.
    {Helper::DB, kNaN, "  -oo   "},

    {Helper::Hz, 100, "441.0000"},
    {Helper::Hz, 0, "0.000000"},
    {Helper::Hz, -100, "-441.000"},
    {Helper::Hz, 1, "44100.00"},
    {Helper::Hz, 0.001, kHuge},
    {Helper::Hz, 100, "480.0000", 48000.0f},

    {Helper::Ms, 441, "10.00000"},
    {Helper::Ms, 1, "0.022675"},
    {Helper::Ms, 0, "0.000000"},
    {Helper::Ms, 48, "1.000000", 48000.0f},
    {Helper::Ms, 1e9, kHuge},
    {Helper::Ms, 441, kHuge, 0.0f},  // no rate: infinite duration

    {Helper::Long, 0, "      0"},
    {Helper::Long, 42, "     42"},
    {Helper::Long, -5, "     -5"},
    {Helper::Long, 12345678, "12345678"},
    {Helper::Long, 99999999, "99999999"},
    {Helper::Long, 100000000, kHuge},
    {Helper::Long, INT32_MAX, kHuge},
    {Helper::Long, -9999999, "-9999999"},
    {Helper::Long, -123456789, "-1234567"},
    {Helper::Long, INT32_MIN, "-2147483"},
};

TEST(ValueDisplay, TextForEachValueAndNothingPastNineBytes) {
    CallLog log;
    // One effect serves every case; its rate is set again before each one.
    RecordingEffect effect(log, nullptr);
    for (const DisplayCase& c : kDisplayCases) {
        SCOPED_TRACE(std::string(c.text) + " for " + std::to_string(c.value));
        effect.setSampleRate(c.sampleRate);
        char buffer[32];
        // Every byte starts as a fill value, so any byte the helper writes past the ninth shows up
        // below.
        std::memset(buffer, 0x5A, sizeof buffer);
        // Values go through float first, as the helpers take floats; that is why 0.7 shows as
        // 0.699999.
        const auto value = static_cast<float>(c.value);
        switch (c.helper) {
        case Helper::Float:
            effect.floatToString(value, buffer);
            break;
        case Helper::DB:
            effect.dBToString(value, buffer);
            break;
        case Helper::Hz:
            effect.hzToString(value, buffer);
            break;
        case Helper::Ms:
            effect.msToString(value, buffer);
            break;
        case Helper::Long:
            // Long cases skip the float step and convert the double straight to int32.
            effect.longToString(static_cast<int32_t>(c.value), buffer);
            break;
        }
        // Checked before the string compare, so an unterminated buffer is never read as a string.
        ASSERT_NE(std::memchr(buffer, 0, 9), nullptr) << "no terminator within nine bytes";
        EXPECT_STREQ(buffer, c.text);
        // Bytes 9 to 31 must still hold the fill.
        for (size_t i = 9; i < sizeof buffer; ++i) {
            ASSERT_EQ(buffer[i], 0x5A) << "byte " << i << " written";
        }
    }
}

// A derived effect that formats numbers its own way changes every helper
// built on floatToString.
class OwnFormatEffect : public RecordingEffect {
public:
    using RecordingEffect::RecordingEffect;
    // Writes "F" and the value's integer part, to show which helpers call back into floatToString.
    void floatToString(float value, char* text) override {
        const std::string own = "F" + std::to_string(static_cast<int>(value));
        std::memcpy(text, own.c_str(), own.size() + 1);
    }
};

// Each helper converts first and formats through the override: dB 10 gives 20, Hz 100 gives 44100
// / 100 = 441, and 441 samples give 10 ms.
TEST(ValueDisplay, HelpersGoThroughTheOverriddenFloatFormatter) {
    CallLog log;
    OwnFormatEffect effect(log, nullptr);
    // A nine-byte buffer, the most any helper may write.
    char text[9];
    effect.dBToString(10.0f, text);
    EXPECT_STREQ(text, "F20");
    effect.hzToString(100.0f, text);
    EXPECT_STREQ(text, "F441");
    effect.msToString(441.0f, text);
    EXPECT_STREQ(text, "F10");
}

}  // namespace
