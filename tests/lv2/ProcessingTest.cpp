// The plug-in through lilv against the classic processing path and the
// analytic filter response.
#include <complex>
#include <limits>

#include "Lv2Host.h"
#include "support/ClassicHost.h"

namespace {

// Written as the second value in some rows below. Those rows expect the output still to match the
// first value's classic value, so a non-finite write is expected to leave the port as it was.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Every exact comparison in this file goes through this helper, which defers to Stereo's
// operator==.
bool sameBits(const Stereo& a, const Stereo& b) { return a == b; }

// Each row writes its values one run after another; the classic effect
// gets `classic` once. Ties of the enumerations are avoided: only the
// nearest choice is promised.
TEST(Lv2Processing, PortValuesArriveAsTheirClassicValues) {
    // Each value in a row is checked after its own run against the classic effect set once to
    // classic. For example, filter type 1.4 rounds to 1 and gives 0.25, and 7 lands on the top
    // choice, 0.75.
    const struct {
        uint32_t port;
        std::vector<float> values;
        float classic;
    } rows[] = {
        {filterTypePort, {1.0f}, 0.25f},
        {filterTypePort, {1.4f}, 0.25f},
        {filterTypePort, {1.6f}, 0.5f},
        {filterTypePort, {2.6f}, 0.75f},
        {filterTypePort, {-2.0f}, 0.0f},
        {filterTypePort, {7.0f}, 0.75f},
        {filterTypePort, {2.0f, nan}, 0.5f},
        {cutoffPort, {104.4f}, 0.0f},
        {cutoffPort, {50.0f}, 0.0f},
        {cutoffPort, {20000.08f}, 1.0f},
        {cutoffPort, {1e6f}, 1.0f},
        {cutoffPort, {4249.1304f}, 0.62f},
        {cutoffPort, {4249.1304f, inf}, 0.62f},
        {qFactorPort, {1.0f}, 0.01f},
        {qFactorPort, {100.0f}, 1.0f},
        {qFactorPort, {70.0f}, 0.7f},
        {qFactorPort, {0.0f}, 0.01f},
        {qFactorPort, {500.0f}, 1.0f},
        {qFactorPort, {30.0f, -inf}, 0.3f},
        {distoTypePort, {3.0f}, 0.75f},
        {distoTypePort, {0.6f}, 0.25f},
        {distoTypePort, {2.4f}, 0.5f},
        {distoTypePort, {1.0f, nan}, 0.25f},
        {thresholdPort, {100.0f}, 1.0f},
        {thresholdPort, {50.0f}, 0.5f},
        {thresholdPort, {-5.0f}, 0.0f},
        {thresholdPort, {70.0f, nan}, 0.7f},
        {gainPort, {-90.0f}, 0.0f},
        {gainPort, {-200.0f}, 0.0f},
        {gainPort, {0.0f}, 0.5f},
        {gainPort, {6.0206f}, 1.0f},
        {gainPort, {60.0f}, 1.0f},
        {gainPort, {-4.436975f}, 0.3f},
        {gainPort, {-4.436975f, -inf}, 0.3f},
    };
    // One input serves every row; a fresh plug-in and a fresh classic host per row keep one row's
    // state out of the next.
    const Stereo in = noise(256, 7, 0.8f);
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "port " << row.port << " first value " << row.values[0]);
        Lv2Effect lv;
        ClassicHost classic;
        classic.set(static_cast<int32_t>(row.port), row.classic);
        for (float value : row.values) {
            lv.set(row.port, value);
            ASSERT_TRUE(sameBits(lv.processed(in), classic.replaced(in))) << "after " << value;
        }
    }
}

TEST(Lv2Processing, BitIdenticalToTheClassicPathAt44100) {
    // These ranges reach past the values the first test maps to 0 and 1 (for example, cutoff up to
    // 25000 against 20000.08), so clamping and rounding are exercised along with in-range values.
    const float low[] = {-1.0f, 0.0f, -20.0f, -1.0f, -20.0f, -120.0f};
    const float high[] = {4.0f, 25000.0f, 120.0f, 4.0f, 120.0f, 12.0f};
    for (bool inPlace : {false, true}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            // The seed depends on both the seed and the mode, so in-place runs draw a different
            // sequence.
            std::mt19937 rng(seed * 31u + inPlace);
            std::uniform_int_distribution<uint32_t> port(0, controlPortCount - 1);
            // action 0 writes NaN, 1 to 9 write a drawn value, 10 restarts both effects, and 11 to
            // 19 only process; frames may be 0.
            std::uniform_int_distribution<int> action(0, 19), frames(0, 700);
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            Lv2Effect lv;
            ClassicHost classic;
            for (int block = 0; block < 150; ++block) {
                const int what = action(rng);
                if (what < 10) {
                    const uint32_t p = port(rng);
                    const float value = what == 0 ? nan : low[p] + unit(rng) * (high[p] - low[p]);
                    lv.set(p, value);
                    // The classic side gets the converted value, except for NaN, which goes to
                    // both sides unchanged so that each handles it in its own way.
                    classic.set(static_cast<int32_t>(p), std::isnan(value) ? value : classicValueOf(p, value));
                } else if (what == 10) {
                    lv.deactivate();
                    lv.activate();
                    // Suspend, then resume, to match the LV2 deactivate and activate just above.
                    classic.dispatch(effMainsChanged, 0, 0);
                    classic.dispatch(effMainsChanged, 0, 1);
                }
                const Stereo in = noise(static_cast<size_t>(frames(rng)), seed * 1000u + static_cast<uint32_t>(block));
                Stereo out(in.frames(), 12345.0f);
                // In place, out starts as a copy of in and serves as both port buffers, while the
                // classic side still gets the untouched in.
                if (inPlace) {
                    out = in;
                    lv.run(out, out);
                } else {
                    lv.run(in, out);
                }
                ASSERT_TRUE(sameBits(out, classic.replaced(in)))
                    << "seed " << seed << " block " << block << (inPlace ? " in place" : "");
            }
        }
    }
}

// The last preset labelled Warm Overdrive wins; if none is found, demo stays empty and the size
// check below fails.
TEST(Lv2Processing, TheDemoPresetIsTheDemoSetting) {
    Preset demo;
    for (const Preset& p : factoryPresets())
        if (p.label == "Warm Overdrive")
            demo = p;
    // Exactly one value per control port, so no port is left at its default without the test
    // noticing.
    ASSERT_EQ(demo.values.size(), controlPortCount);
    // Port symbols in Lv2Port order, so index p pairs each preset value with its port; a missing
    // symbol makes at() throw, which fails the test.
    const char* symbols[] = {"filter_type", "cutoff", "q_factor", "disto_type", "threshold", "gain"};
    Lv2Effect lv;
    for (uint32_t p = 0; p < controlPortCount; ++p)
        lv.set(p, demo.values.at(symbols[p]));
    // scripts/demo.sh
    const float setting[] = {0.0f, 0.62f, 1.0f, 0.0f, 0.7f, 0.3f};
    ClassicHost classic;
    for (int32_t p = 0; p < 6; ++p)
        classic.set(p, setting[p]);
    const Stereo in = noise(2048, 11, 0.5f);
    EXPECT_TRUE(sameBits(lv.processed(in), classic.replaced(in)));
}

// The cookbook biquad at the true frequency, in double precision.
double analyticDb(int type, double hz, double q, double rate, double at) {
    const double pi = 3.14159265358979323846;
    // The normalized angular frequency, its cosine and the bandwidth term alpha, all in double so
    // the reference carries no float rounding.
    const double w0 = 2.0 * pi * hz / rate, c = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    double b[3];
    // Numerators of the lowpass, highpass, constant-peak band-pass and notch forms, taken as the
    // filter-type choices 0 to 3.
    switch (type) {
    case 0:
        b[0] = b[2] = (1.0 - c) / 2.0, b[1] = 1.0 - c;
        break;
    case 1:
        b[0] = b[2] = (1.0 + c) / 2.0, b[1] = -(1.0 + c);
        break;
    case 2:
        b[0] = alpha, b[1] = 0.0, b[2] = -alpha;
        break;
    default:
        b[0] = b[2] = 1.0, b[1] = -2.0 * c;
        break;
    }
    // z1 is z to the minus one on the unit circle at the frequency at. The denominator is left
    // unnormalized because a0 cancels in the ratio.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * pi * at / rate), z2 = z1 * z1;
    const std::complex<double> h = (b[0] + b[1] * z1 + b[2] * z2) / ((1.0 + alpha) - 2.0 * c * z1 + (1.0 - alpha) * z2);
    return 20.0 * std::log10(std::abs(h));
}

double measuredDb(const std::vector<float>& impulseResponse, double rate, double at) {
    std::complex<double> sum = 0.0;
    // Evaluates the discrete-time Fourier transform of the response at a single frequency; it
    // matches the filter's response only as far as the impulse response has died out within the
    // buffer.
    const double step = -2.0 * 3.14159265358979323846 * at / rate;
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += double(impulseResponse[n]) * std::polar(1.0, step * double(n));
    return 20.0 * std::log10(std::abs(sum));
}

// The default Threshold leaves the soft stage linear, so the output is the
// filter alone. Below 44100 the top of the range is held at the same
// fraction of the rate.
TEST(Lv2Processing, MagnitudeResponseAtTheTrueHz) {
    // trueHz is where the filter is expected to sit. It equals the port value, except at 8000 Hz,
    // where 20000.08 is held at 20000.08 / 44100 of the rate: 8000 × 0.453516, about 3628.13.
    const struct {
        double rate;
        int type;
        float portHz;
        double trueHz;
    } rows[] = {
        {48000, 0, 1000, 1000},     {48000, 1, 1000, 1000},           {48000, 2, 1000, 1000},
        {48000, 3, 1000, 1000},     {48000, 0, 20000.08f, 20000.08f}, {96000, 0, 5000, 5000},
        {96000, 1, 5000, 5000},     {96000, 2, 5000, 5000},           {96000, 3, 5000, 5000},
        {96000, 1, 104.4f, 104.4f}, {96000, 2, 20000.08f, 20000.08f}, {8000, 0, 20000.08f, 3628.1323},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rate << " Hz, type " << row.type << ", cutoff " << row.portHz);
        Lv2Effect lv(row.rate);
        lv.set(filterTypePort, static_cast<float>(row.type));
        lv.set(cutoffPort, row.portHz);
        // A unit impulse of 2^15 = 32768 frames on both channels; only the left channel is
        // measured.
        Stereo impulse(1 << 15);
        impulse.left[0] = impulse.right[0] = 1.0f;
        const Stereo out = lv.processed(impulse);
        const double trueHz = row.trueHz;
        for (double ratio : {0.5, 0.9, 1.0, 1.1, 2.0}) {
            const double at = trueHz * ratio;
            // Frequencies at or above 0.45 of the rate are skipped, as is the notch centre, where
            // the analytic magnitude is zero and has no finite dB value. At 8000 Hz, only ratios
            // 0.5 and 0.9 stay below 3600 Hz.
            if (at >= 0.45 * row.rate || (row.type == 3 && ratio == 1.0))
                continue;
            // Q 0.7 is the reference for the default q_factor, which these rows leave untouched;
            // the tolerance is 0.05 dB.
            EXPECT_NEAR(measuredDb(out.left, row.rate, at), analyticDb(row.type, trueHz, 0.7, row.rate, at), 0.05)
                << "at " << at << " Hz";
        }
    }
}

TEST(Lv2Lifecycle, InstantiatesFrom8000To384000HzOnly) {
    const struct {
        double rate;
        bool works;
    } rows[] = {{8000, true},      {22050, true}, {44100, true},   {384000, true}, {7999.9, false},
                {384000.5, false}, {0, false},    {-48000, false}, {nan, false},   {inf, false}};
    for (const auto& row : rows) {
        // Called through lilv directly rather than through Lv2Effect, because a null instance is
        // an expected outcome here and Lv2Effect would throw on it.
        LilvInstance* instance = lilv_plugin_instantiate(Lv2World::get().plugin(), row.rate, nullptr);
        EXPECT_EQ(instance != nullptr, row.works) << row.rate;
        if (instance)
            lilv_instance_free(instance);
    }
}

}  // namespace
