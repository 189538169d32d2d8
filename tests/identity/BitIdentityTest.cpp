// The processing path, driven through the record, against the literal
// frame-by-frame chain: identical output bits for every stage and filter
// type in both modes, over long runs cut into small sub-blocks with
// parameter writes in between, and over signals that leave the fast paths
// (decaying tails through the subnormal range, tiny and huge values,
// infinities, a NaN) under every rounding mode, and over frames that put
// the sine's argument next to a multiple of pi. On Windows, where the C
// library's functions run on the x87 unit, at both precisions a host
// thread may set there. On every audio path this machine runs (scalar,
// SSE2, AVX2).
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "AudioPath.h"
#include "LanePacks.h"
#include "PackCases.h"
#include "VevaraRivarrtion.h"
#include "X87Precision.h"
#include "support/ClassicHost.h"
#include "support/ReferenceEffect.h"

namespace {

// Selector values that land in the middle of each step.
float selectorValue(int type) { return (type - 1) * 0.25f + 0.1f; }

const char* pathName(AudioPath p) { return p == AudioPath::avx2 ? "avx2" : p == AudioPath::sse2 ? "sse2" : "scalar"; }

std::vector<AudioPath> pathsThatRun() {
    std::vector<AudioPath> paths;
    for (AudioPath p : {AudioPath::scalar, AudioPath::sse2, AudioPath::avx2})
        if (audioPathRuns(p))
            paths.push_back(p);
    return paths;
}

struct Pair {
    ClassicHost plugin;
    ReferenceEffect ref;

    explicit Pair(AudioPath path) { EXPECT_TRUE(static_cast<VevaraRivarrtion*>(plugin.object())->useAudioPath(path)); }

    void set(int32_t index, float value) {
        plugin.set(index, value);
        ref.set(index, value);
    }

    // Runs one sub-block through both; in place for replacing when asked.
    // Returns the first differing frame, or -1.
    long run(const Stereo& in, bool accumulate, bool inPlace, uint32_t seed) {
        Stereo out = accumulate ? noise(in.frames(), seed, 0.5f) : Stereo(in.frames(), 7.0f);
        Stereo expected = out;
        if (inPlace && !accumulate) {
            out = in;
            plugin.replace(out, out);
        } else if (accumulate) {
            plugin.accumulate(in, out);
        } else {
            plugin.replace(in, out);
        }
        for (size_t i = 0; i < in.frames(); ++i)
            ref.frameInto(in.left[i], in.right[i], expected.left[i], expected.right[i], accumulate);
        for (size_t i = 0; i < in.frames(); ++i)
            if (std::memcmp(&out.left[i], &expected.left[i], sizeof(float)) != 0 ||
                std::memcmp(&out.right[i], &expected.right[i], sizeof(float)) != 0) {
                std::printf("frame %zu of %zu, stage %d: in %a %a, out %a %a, literal %a %a\n", i, in.frames(),
                            ref.distortionType, in.left[i], in.right[i], out.left[i], out.right[i], expected.left[i],
                            expected.right[i]);
                return static_cast<long>(i);
            }
        return -1;
    }
};

// Noise, loud noise, silence (the filter rings down through the subnormal
// range to zero), tiny values near FLT_MIN and subnormal inputs.
Stereo signalSegment(std::mt19937& rng, size_t frames) {
    std::uniform_int_distribution<int> kind(0, 5);
    const int k = kind(rng);
    const float amplitude[] = {1.0f, 0.05f, 4.0f, 0.0f, 3e-38f, 2e-41f};
    return noise(frames, rng(), amplitude[k]);
}

TEST(BitIdentity, EveryStageAndFilterTypeInSmallSubBlocksWithParameterChanges) {
    atEveryX87Precision([] {
        for (AudioPath path : pathsThatRun())
            for (int disto = 1; disto <= 4; ++disto)
                for (int filterType = 1; filterType <= 4; ++filterType)
                    for (bool accumulate : {false, true}) {
                        SCOPED_TRACE(testing::Message() << pathName(path) << " disto " << disto << " filter "
                                                        << filterType << (accumulate ? " accumulating" : " replacing"));
                        std::mt19937 rng(static_cast<uint32_t>(disto * 100 + filterType * 10 + accumulate));
                        Pair p(path);
                        p.set(filterTypeParam, selectorValue(filterType));
                        p.set(distoTypeParam, selectorValue(disto));
                        std::uniform_int_distribution<int> subBlock(1, 48), action(0, 39), paramIndex(1, 5);
                        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
                        Stereo segment;
                        size_t used = 0;
                        for (int block = 0; block < 700; ++block) {
                            const int what = action(rng);
                            if (what < 10) {
                                // Mostly the values the frame reads; a disto write may
                                // switch the stage for a while.
                                const int index = paramIndex(rng);
                                p.set(index, index == distoTypeParam && what < 7 ? selectorValue(disto) : unit(rng));
                            } else if (what == 10) {
                                p.plugin.dispatch(effMainsChanged, 0, block % 2);
                                p.ref.filter.reset();
                            }
                            if (used >= segment.frames()) {
                                segment = signalSegment(rng, 200);
                                used = 0;
                            }
                            const size_t n =
                                std::min<size_t>(static_cast<size_t>(subBlock(rng)), segment.frames() - used);
                            Stereo in(n);
                            std::copy_n(segment.left.begin() + static_cast<long>(used), n, in.left.begin());
                            std::copy_n(segment.right.begin() + static_cast<long>(used), n, in.right.begin());
                            used += n;
                            const long bad = p.run(in, accumulate, what == 11, static_cast<uint32_t>(block));
                            ASSERT_EQ(bad, -1) << "block " << block;
                        }
                    }
    });
}

// Floats y with y * scale within about 2^-22 of a multiple k pi, as pairs
// (y, k): for each continued-fraction convergent k/q of 2^e scale / pi with
// q < 2^24, the float q 2^e. e sets the size of the argument.
std::vector<std::pair<float, int>> nearMultiplesOfPi(float scale, int e) {
    const double pi = 3.14159265358979323846;
    const double alpha = std::ldexp(static_cast<double>(scale), e) / pi;
    std::vector<std::pair<float, int>> found;
    double x = alpha, p1 = 1, p2 = 0, q1 = 0, q2 = 1;
    for (int term = 0; term < 40; ++term) {
        const double a = std::floor(x);
        const double p = a * p1 + p2, q = a * q1 + q2;
        if (q >= 0x1p24)
            break;
        if (p >= 1)
            found.emplace_back(std::ldexp(static_cast<float>(q), e), static_cast<int>(p));
        p2 = p1, p1 = p, q2 = q1, q1 = q;
        if (x - a < 1e-15)
            break;
        x = 1 / (x - a);
    }
    return found;
}

// How far a lies from k pi, to about 2^-80: pi/2 in three parts, the
// first two short enough that their products with 2k are exact.
double distanceFromMultipleOfPi(double a, int k) {
    const double n = 2.0 * k;
    return std::fabs(((a - n * 1.57079632673412561417e+00) - n * 6.07710050630396597660e-11) -
                     n * 2.02226624879595063154e-21);
}

// Anarchik frames whose filter output puts the sine's argument a (from
// 2^12 to 2^19) within about 2^-22 of a multiple of pi, where the result
// is tiny and a library that reduces a by a short pi (as the x87 unit's
// sine does) is off by up to |a| 2^-69: many float ulps of the result.
// Of many such arguments (thresholds, sizes), each frame takes the one
// whose sine lies nearest a rounding midpoint between two floats, so an
// acceptance bound that misses that error shows in most frames. Each
// frame starts from a reset filter, which then outputs float(b0 x).
TEST(BitIdentity, AnarchikArgumentsNextToMultiplesOfPi) {
    atEveryX87Precision([] {
        for (AudioPath path : pathsThatRun()) {
            SCOPED_TRACE(pathName(path));
            Pair p(path);
            p.set(distoTypeParam, selectorValue(4));
            p.set(cutoffParam, 0.8f);
            std::mt19937 rng(17);
            std::uniform_real_distribution<float> thresholdDistribution(0.02f, 0.98f);
            int crafted = 0, differing = 0;
            for (int frame = 0; frame < 1000; ++frame) {
                float bestThreshold = 0.3f, bestInput[2] = {0.0f, 0.0f};
                double bestMidpointDistance[2] = {1.0, 1.0};
                for (int trial = 0; trial < 8; ++trial) {
                    const float threshold = thresholdDistribution(rng);
                    reference::Anarchik stage;
                    stage.setThreshold(threshold);
                    const float scale = stage.sineScale;
                    float input[2] = {0.0f, 0.0f};
                    double midpointDistance[2] = {1.0, 1.0};
                    for (int size = 12; size <= 19; ++size)
                        for (auto [magnitude, k] : nearMultiplesOfPi(scale, size - 24 - std::ilogb(scale))) {
                            // Negative: positive inputs above the clip level are pinned.
                            const float y = -magnitude;
                            const double a = static_cast<double>(y) * scale;
                            const double r = distanceFromMultipleOfPi(a, -k);
                            if (std::fabs(a) > 0x1p19 || r > 0x1p-20)
                                continue;
                            // |sin a| = sin r; its position between two floats.
                            const double sine = r - r * r * r / 6;
                            const double ulps = std::ldexp(sine, 23 - std::ilogb(sine));
                            const double distance = std::fabs(ulps - std::floor(ulps) - 0.5);
                            for (int channel = 0; channel < 2; ++channel) {
                                if (distance >= midpointDistance[channel])
                                    continue;
                                // An input whose filter output is exactly y, if there is one.
                                reference::Biquad filter = p.ref.filter;
                                filter.reset();
                                auto output = [&](float x) {
                                    reference::Biquad f = filter;
                                    return f.processSample(channel, x);
                                };
                                float x = static_cast<float>(y / static_cast<double>(filter.b0));
                                for (int step = 0; step < 8; ++step)
                                    x = std::nextafter(x, -HUGE_VALF);
                                for (int step = 0; step < 16 && output(x) != y; ++step)
                                    x = std::nextafter(x, HUGE_VALF);
                                if (output(x) == y) {
                                    midpointDistance[channel] = distance;
                                    input[channel] = x;
                                }
                            }
                        }
                    if (midpointDistance[0] + midpointDistance[1] < bestMidpointDistance[0] + bestMidpointDistance[1]) {
                        bestThreshold = threshold;
                        std::copy_n(input, 2, bestInput);
                        std::copy_n(midpointDistance, 2, bestMidpointDistance);
                    }
                }
                crafted += (bestInput[0] != 0.0f) + (bestInput[1] != 0.0f);
                p.set(thresholdParam, bestThreshold);
                p.plugin.dispatch(effMainsChanged, 0, 1);
                p.ref.filter.reset();
                Stereo in(1);
                in.left[0] = bestInput[0];
                in.right[0] = bestInput[1];
                differing += p.run(in, false, false, 3) != -1;
            }
            EXPECT_EQ(differing, 0) << "of 1000 frames";
            // Nearly every sample found one.
            EXPECT_GT(crafted, 1900);
        }
    });
}

TEST(BitIdentity, SignalsOffTheFastPathsUnderEveryRoundingMode) {
    atEveryX87Precision([] {
        const float inf = std::numeric_limits<float>::infinity();
        struct Case {
            const char* name;
            std::vector<float> samples;  // repeated to fill the run, left; right is reversed
        };
        const Case cases[] = {
            {"impulse then silence", {1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
            {"around FLT_MIN", {FLT_MIN, -FLT_MIN, 1.5f * FLT_MIN, FLT_TRUE_MIN, -0.0f, 0.99999994f * FLT_MIN}},
            {"huge", {3e38f, -3e38f, FLT_MAX, 1e30f, -FLT_MAX}},
            {"infinities", {inf, 0.5f, -inf, 0.0f}},
            {"a NaN", {0.25f, std::numeric_limits<float>::quiet_NaN(), -0.25f}},
        };
        const int modes[] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
        for (AudioPath path : pathsThatRun())
            for (int mode : modes)
                for (const Case& c : cases)
                    for (int disto = 1; disto <= 4; ++disto) {
                        SCOPED_TRACE(testing::Message() << pathName(path) << ", " << c.name << ", rounding mode "
                                                        << mode << ", disto " << disto);
                        Pair p(path);
                        p.set(cutoffParam, 0.9f);
                        p.set(qFactorParam, 0.9f);
                        p.set(distoTypeParam, selectorValue(disto));
                        p.set(thresholdParam, 0.3f);
                        // Warm up on noise so that a tail has something to ring down from.
                        ASSERT_EQ(p.run(noise(64, 5), false, false, 1), -1);
                        Stereo in(600);
                        for (size_t i = 0; i < in.frames(); ++i) {
                            in.left[i] = c.samples[i % c.samples.size()];
                            in.right[i] = c.samples[c.samples.size() - 1 - i % c.samples.size()];
                        }
                        ASSERT_EQ(std::fesetround(mode), 0);
                        const long bad = p.run(in, disto % 2 == 0, false, 2);
                        std::fesetround(FE_TONEAREST);
                        ASSERT_EQ(bad, -1);
                    }
    });
}

// What the processor's features and the build say the widest path is,
// asked apart from the effect's own probe.
AudioPath widestPathHere() {
#if defined(VEVARA_NO_STEREO_LANES) || !(defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__)))
    return AudioPath::scalar;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? AudioPath::avx2 : AudioPath::sse2;
#endif
}

TEST(BitIdentity, AudioPathChoice) {
    // The widest path that runs here; a wider one is refused.
    const AudioPath widest = widestPathHere();
    ClassicHost plugin;
    auto* effect = static_cast<VevaraRivarrtion*>(plugin.object());
    EXPECT_EQ(pathName(effect->audioPath()), std::string(pathName(widest)));
    for (AudioPath p : {AudioPath::scalar, AudioPath::sse2, AudioPath::avx2}) {
        const bool runs = static_cast<int>(p) <= static_cast<int>(widest);  // narrowest first
        const AudioPath before = effect->audioPath();
        EXPECT_EQ(audioPathRuns(p), runs) << pathName(p);
        EXPECT_EQ(effect->useAudioPath(p), runs) << pathName(p);
        EXPECT_EQ(pathName(effect->audioPath()), std::string(pathName(runs ? p : before))) << pathName(p);
    }
}

TEST(BitIdentity, StageLanesMatchScalarForms) {
    atEveryX87Precision([] {
        packcases::expectStageLanesMatchScalarForms<packs::Scalar>();
#if VEVARA_X86_PACKS
        packcases::expectStageLanesMatchScalarForms<packs::Sse2>();
#endif
    });
}

#if VEVARA_X86_PACKS
// The filter's integer rounding against the hardware's, where it claims to
// apply, and the bounds of where it claims to apply.
TEST(BitIdentity, IntegerRoundingMatchesTheConversion) {
    using Q = packs::Sse2;
    const double tie = 1.0 + 0x1p-24;  // halfway between two floats
    const double values[] = {
        1.0 + 3 * 0x1p-24,  // a tie that rounds up
        1.0 + 0x1p-24 + 0x1p-52,
        tie - 0x1p-52,  // around a tie
        2.0 - 0x1p-25,
        0x1.fffffefffffffp127,  // carry into the exponent; just below overflow
        0x1p-126,
        -0x1.000002p-126,
        0.1,
        -12345.678,
    };
    for (double v : values) {
        const __m128d pair = _mm_set_pd(-v, v);
        ASSERT_TRUE(Q::fastRoundable(pair)) << v;
        const double expected = static_cast<float>(v);
        const __m128d rounded = Q::roundFast(pair);
        EXPECT_EQ(Q::lane(rounded, 0), expected) << std::hexfloat << v;
        EXPECT_EQ(Q::lane(rounded, 1), -expected) << std::hexfloat << v;
    }
    std::mt19937_64 rng(3);
    for (int i = 0; i < 100000; ++i) {
        // Random significands at random exponents, many with few low bits.
        uint64_t bits = (rng() & 0x800FFFFFFFFFFFFFull) | (static_cast<uint64_t>(1023 - 126 + rng() % 253) << 52);
        if (i % 2 == 0)
            bits &= ~0x0FFFFFFFull;
        if (i % 3 == 0)
            bits = (bits & ~0x3FFFFFFFull) | 0x10000000ull | (i % 2 == 0 ? 0 : 0x20000000ull);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        const __m128d pair = _mm_set1_pd(v);
        if (Q::fastRoundable(pair)) {
            ASSERT_EQ(Q::lane(Q::roundFast(pair), 0), static_cast<double>(static_cast<float>(v))) << std::hexfloat << v;
        }
    }
    // Outside: what rounds to zero, a subnormal, infinity, NaN, and a tie
    // that rounds down to even.
    for (double v : {0.0, 0x1.fffffffffffffp-127, 0x1.ffffffp127, 1e300, std::nan(""), tie, -tie})
        EXPECT_FALSE(Q::fastRoundable(_mm_set_pd(1.0, v))) << v;
}

TEST(BitIdentity, PackedSineAndExpRoundLikeTheLibrary) {
    atEveryX87Precision([] { packcases::expectPackedSineAndExpRoundLikeTheLibrary<packs::Sse2>(); });
}
#endif

}  // namespace
