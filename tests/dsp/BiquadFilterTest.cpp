/*
 * Checks BiquadFilter's design and its per-sample filtering. Coefficients are compared with
 * reference values and with exact bit relations. Zero and subnormal outputs must be stored as +0.0
 * while inputs stay in the history, and the two channels must not affect each other. A redesign
 * must keep the histories, and the DC gains and frequency response must match. Samples go through
 * filterFrame one stereo frame at a time, and outputs are compared by bit pattern through bitsOf
 * so that +0.0 and -0.0 differ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "BiquadFilter.h"
#include "support/Bits.h"
#include "support/FrameByFrame.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds a float with an exact bit pattern through memcpy, with no numeric conversion.
float fromBits(std::uint32_t b) {
    float x;
    std::memcpy(&x, &b, 4);
    return x;
}

const FilterType allTypes[] = {FilterType::lowPass, FilterType::highPass, FilterType::bandPass, FilterType::notch};

// Evaluates H(e^jw) = (b0 + b1·z + b2·z²) / (1 + a1·z + a2·z²) with z = e^-jw, in double. The a
// terms are fed back with a minus sign, as in the expected value of the redesign test.
std::complex<double> response(const BiquadFilter::Coefficients& c, double w) {
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return (double(c.b0) + double(c.b1) * z1 + double(c.b2) * z2) / (1.0 + double(c.a1) * z1 + double(c.a2) * z2);
}

// All four types share a1 and a2 for the same frequency, Q and rate; only the b coefficients
// differ.
TEST(BiquadFilter, DesignAt1kHzMatchesKnownCoefficientsAndBitRelations) {
    struct Row {
        FilterType type;
        double b0, b1, b2;
    };
    const Row rows[] = {
        {FilterType::lowPass, 0.0045998, 0.0091995, 0.0045998},
        {FilterType::highPass, 0.903315, -1.80663, 0.903315},
        {FilterType::bandPass, 0.0920848, 0.0, -0.0920848},
        {FilterType::notch, 0.907915, -1.79743, 0.907915},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.type));
        BiquadFilter filter;
        filter.design(1000.0f, 0.7f, 44100.0f, r.type);
        const BiquadFilter::Coefficients c = filter.coefficients();
        EXPECT_NEAR(c.a1, -1.79743, 1e-5);
        EXPECT_NEAR(c.a2, 0.81583, 1e-5);
        // The tolerance is absolute plus relative, so the zero b1 of the band-pass row still gets
        // a small slack.
        EXPECT_NEAR(c.b0, r.b0, 1e-6 + 1e-5 * std::fabs(r.b0));
        EXPECT_NEAR(c.b1, r.b1, 1e-6 + 1e-5 * std::fabs(r.b1));
        EXPECT_NEAR(c.b2, r.b2, 1e-6 + 1e-5 * std::fabs(r.b2));
        switch (r.type) {
        case FilterType::lowPass:
        case FilterType::highPass:
            // Exact bit equality, not closeness: b0 and b2 must be the very same float.
            EXPECT_EQ(bitsOf(c.b0), bitsOf(c.b2));
            break;
        case FilterType::bandPass:
            EXPECT_EQ(bitsOf(c.b1), 0u);
            EXPECT_EQ(bitsOf(c.b2), bitsOf(-c.b0));
            break;
        case FilterType::notch:
            // The notch's b1 must be bit-identical to a1 (both about -1.79743 here).
            EXPECT_EQ(bitsOf(c.b1), bitsOf(c.a1));
            EXPECT_EQ(bitsOf(c.b0), bitsOf(c.b2));
            break;
        }
    }
}

// After strong input, reset must clear the histories so that silence gives exact +0.0.
TEST(BiquadFilter, ZeroInputAfterResetGivesPositiveZeroOnBothChannels) {
    BiquadFilter filter;
    filter.design(3000.0f, 4.0f, 44100.0f, FilterType::bandPass);
    for (int i = 0; i < 64; ++i)
        filterFrame(filter, 0.8f, -0.8f);
    filter.reset();
    for (int i = 0; i < 64; ++i) {
        const StereoFrame y = filterFrame(filter, 0.0f, 0.0f);
        EXPECT_EQ(bitsOf(y.left), 0u);
        EXPECT_EQ(bitsOf(y.right), 0u);
    }
}

TEST(BiquadFilter, NegativeZeroOutputIsStoredAsPositiveZero) {
    // Above fs/4 a1 is positive, so a run of -0.0 inputs sums to -0.0.
    BiquadFilter filter;
    // 15000 Hz is above 44100 / 4 = 11025 Hz.
    filter.design(15000.0f, 0.7f, 44100.0f, FilterType::lowPass);
    filter.reset();
    // Guards the premise; with a1 negative the test would not produce -0.0.
    ASSERT_GT(filter.coefficients().a1, 0.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bitsOf(filterFrame(filter, -0.0f, -0.0f).left), 0u);
}

TEST(BiquadFilter, SubnormalOutputIsFlushedButSubnormalInputStaysInHistory) {
    BiquadFilter filter;
    filter.design(1000.0f, 0.7f, 44100.0f, FilterType::highPass);
    filter.reset();
    const BiquadFilter::Coefficients c = filter.coefficients();
    // Only the left channel gets the subnormal; right stays at 0.
    const float x = fromBits(0x80700000u);  // about -1.03e-38, subnormal
    // Guards the premise that the first output, b0·x, is subnormal before flushing.
    ASSERT_EQ(std::fpclassify(static_cast<float>(double(c.b0) * double(x))), FP_SUBNORMAL);

    // The first output is flushed to +0.0.
    EXPECT_EQ(bitsOf(filterFrame(filter, x, 0.0f).left), 0u);
    // |b1| > 1 lifts the remembered subnormal into the normal range.
    const float y1 = filterFrame(filter, 0.0f, 0.0f).left;
    // With y0 flushed to +0.0 and no earlier input, y1 is just b1·x; b1 is about -1.81 for this
    // high-pass.
    EXPECT_EQ(bitsOf(y1), bitsOf(static_cast<float>(double(c.b1) * double(x))));
    EXPECT_EQ(std::fpclassify(y1), FP_NORMAL);
    // The flushed first output contributes nothing here.
    const float y2 = filterFrame(filter, 0.0f, 0.0f).left;
    // The a2·y0 term drops out because y0 was stored as +0.0.
    EXPECT_EQ(bitsOf(y2),
              bitsOf(flushDenormal(static_cast<float>(double(c.b2) * double(x) - double(c.a1) * double(y1)))));
}

TEST(BiquadFilter, ChannelsAreIndependent) {
    BiquadFilter stereo, mono;
    // Both filters get the same design and a clean reset.
    for (BiquadFilter* f : {&stereo, &mono}) {
        f->design(800.0f, 2.0f, 44100.0f, FilterType::lowPass);
        f->reset();
    }
    // Left alone in one, left beside a busy right in the other.
    for (int i = 0; i < 256; ++i) {
        const float x = i == 0 ? 1.0f : 0.0f;
        const StereoFrame alone = filterFrame(mono, x, 0.0f);
        // The right channel gets a busy pattern that alternates 0.9 and -0.4.
        const StereoFrame beside = filterFrame(stereo, x, i % 3 == 0 ? 0.9f : -0.4f);
        // Left outputs must match bit for bit, so no state leaks from the right channel.
        EXPECT_EQ(bitsOf(beside.left), bitsOf(alone.left));
        // Zero input on a reset channel must give exact +0.0 throughout.
        EXPECT_EQ(bitsOf(alone.right), 0u);
    }
}

TEST(BiquadFilter, RedesignBetweenSamplesKeepsHistories) {
    BiquadFilter filter;
    filter.design(500.0f, 0.7f, 44100.0f, FilterType::lowPass);
    filter.reset();
    const float x0 = 0.5f, x1 = -0.25f, x2 = 0.125f;
    const float y0 = filterFrame(filter, x0, 0.0f).left;
    const float y1 = filterFrame(filter, x1, 0.0f).left;
    // Redesigned without reset: the next sample mixes new coefficients with the old inputs and
    // outputs.
    filter.design(5000.0f, 3.0f, 44100.0f, FilterType::highPass);
    const BiquadFilter::Coefficients c = filter.coefficients();
    // The double expression must round to the same float as the filter, so the result is compared
    // bit for bit.
    const float expected = flushDenormal(static_cast<float>(double(c.b2) * x0 + double(c.b0) * x2 + double(c.b1) * x1 -
                                                            double(c.a1) * y1 - double(c.a2) * y0));
    EXPECT_EQ(bitsOf(filterFrame(filter, x2, 0.0f).left), bitsOf(expected));
}

// After 20000 frames of constant input the output settles to the DC gain times the input.
TEST(BiquadFilter, DcGainIsOneForLowPassAndNotchZeroForHighPassAndBandPass) {
    struct Row {
        FilterType type;
        float gain;
    };
    const Row rows[] = {{FilterType::lowPass, 1.0f},
                        {FilterType::highPass, 0.0f},
                        {FilterType::bandPass, 0.0f},
                        {FilterType::notch, 1.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.type));
        BiquadFilter filter;
        filter.design(2000.0f, 1.5f, 44100.0f, r.type);
        filter.reset();
        float y = 0.0f;
        for (int i = 0; i < 20000; ++i)
            y = filterFrame(filter, 0.0f, 0.6f).right;
        EXPECT_NEAR(y, 0.6f * r.gain, 1e-5);
    }
}

// The spectrum of a long impulse response must match the analytic response
// of the designed coefficients, and the designed response must have the
// textbook value at the cutoff.
TEST(BiquadFilter, ImpulseResponseSpectrumMatchesAnalyticResponse) {
    // A fixed seed keeps the random designs the same in every run.
    std::mt19937 rng(1234);
    // Frequencies 150 to 18000 Hz and Q values 0.3 to 8 are drawn evenly on a log scale.
    std::uniform_real_distribution<float> logF(std::log(150.0f), std::log(18000.0f));
    std::uniform_real_distribution<float> logQ(std::log(0.3f), std::log(8.0f));
    const float fs = 44100.0f;
    // 32768 samples of impulse response.
    const int n = 1 << 15;
    std::vector<double> h(n);
    for (FilterType type : allTypes) {
        for (int trial = 0; trial < 4; ++trial) {
            const float f = std::exp(logF(rng));
            const float q = std::exp(logQ(rng));
            SCOPED_TRACE(testing::Message() << "type " << int(type) << " f " << f << " q " << q);
            BiquadFilter filter;
            filter.design(f, q, fs, type);
            filter.reset();
            for (int i = 0; i < n; ++i)
                h[i] = filterFrame(filter, i == 0 ? 1.0f : 0.0f, 0.0f).left;
            // The response must have decayed below 1e-12, so cutting it at n changes the DFT by
            // almost nothing.
            ASSERT_LT(std::fabs(h[n - 1]), 1e-12);
            const BiquadFilter::Coefficients c = filter.coefficients();

            const double w0 = 2.0 * kPi * double(f) / double(fs);
            const double atCutoff = std::abs(response(c, w0));
            // Expected magnitude at the design frequency: 0 for notch, 1 for band-pass, and Q for
            // low-pass and high-pass (so Q 0.7 gives 0.7).
            const double textbook = type == FilterType::notch ? 0.0 : type == FilterType::bandPass ? 1.0 : double(q);
            EXPECT_NEAR(atCutoff, textbook, 2e-3 * (1.0 + textbook));

            // 23 test frequencies pi·k/24 strictly between DC and Nyquist.
            for (int k = 1; k < 24; ++k) {
                const double w = kPi * k / 24.0;
                std::complex<double> dft = 0.0;
                // A direct DFT of h at one frequency, n complex terms per k.
                for (int i = 0; i < n; ++i)
                    dft += h[i] * std::polar(1.0, -w * i);
                const double analytic = std::abs(response(c, w));
                EXPECT_NEAR(std::abs(dft), analytic, 2e-5 * (1.0 + analytic)) << "w " << w;
            }
        }
    }
}

TEST(FlushDenormal, ZerosAndSubnormalsBecomePositiveZeroOthersPass) {
    // Signed zeros and subnormal bit patterns; each must come out as +0.0.
    const std::uint32_t flushed[] = {0x00000000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0x00400000u};
    for (std::uint32_t b : flushed)
        EXPECT_EQ(bitsOf(flushDenormal(fromBits(b))), 0u) << std::hex << b;
    // Each of these patterns must pass through bit for bit.
    const std::uint32_t kept[] = {0x00800000u, 0x80800000u, 0x3F800000u, 0x7F800000u, 0xFF800000u, 0x7FC00001u};
    for (std::uint32_t b : kept)
        EXPECT_EQ(bitsOf(flushDenormal(fromBits(b))), b) << std::hex << b;
}

}  // namespace
