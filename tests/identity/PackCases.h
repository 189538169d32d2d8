// Checks of one pack of lanes against the scalar code it stands for (the
// fuzz stages' own processPair, the literal chain's curve stages), bit for
// bit: the packed sine and exponential on arguments whose results sit at
// float rounding midpoints, and each stage's lanes on inputs that leave the
// fast paths (sine arguments near multiples of pi, quotients near rounding
// boundaries, rising peaks, NaN, tiny and huge values).
// Templates only: PackAvx2Test.cpp builds them for the AVX2 target.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "AnarchikLanes.h"
#include "AtanFuzzLanes.h"
#include "ExpFuzzLanes.h"
#include "PackedMath.h"
#include "SoftClipLanes.h"
#include "support/ReferenceChain.h"

// Internal to each test file: the AVX2 one builds its own copy.
namespace packcases {
namespace {

inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs `lanes` over n-frame groups of `values` (left, right per frame)
// beside `twin.processPair` (through `pair`), comparing every output.
template <class P, class Lanes, class Twin, class Pair>
void expectSameAsProcessPair(Lanes& lanes, Twin& twin, const std::vector<float>& values, Pair pair) {
    const size_t frames = values.size() / 2;
    for (size_t i = 0; i < frames; i += P::frames) {
        const int count = static_cast<int>(std::min<size_t>(P::frames, frames - i));
        double in[2 * P::frames];
        for (int k = 0; k < 2 * P::frames; ++k)
            in[k] = values[2 * (i + static_cast<size_t>(std::min(k / 2, count - 1))) + static_cast<size_t>(k % 2)];
        const typename P::F out = lanes.process(P::loadFrames(in, count), count);
        for (int f = 0; f < count; ++f) {
            const float left = values[2 * (i + static_cast<size_t>(f))];
            const float right = values[2 * (i + static_cast<size_t>(f)) + 1];
            pair(left, right);
            ASSERT_TRUE(sameBits(P::floatLane(out, 2 * f), twin.outLeft) &&
                        sameBits(P::floatLane(out, 2 * f + 1), twin.outRight))
                << "frame " << i + static_cast<size_t>(f) << " in " << std::hexfloat << left << " " << right
                << " lanes " << P::floatLane(out, 2 * f) << " " << P::floatLane(out, 2 * f + 1) << " scalar "
                << twin.outLeft << " " << twin.outRight;
        }
    }
}

// The peaks and reciprocals a fuzz stage carries to the next stretch.
template <class Stage>
void expectSamePeaks(const Stage& stage, const Stage& twin) {
    EXPECT_EQ(std::memcmp(&stage.inPeakLeft, &twin.inPeakLeft, 10 * sizeof(float)), 0) << "state after the run";
}

template <class P>
void expectPackedSineAndExpRoundLikeTheLibrary() {
    constexpr int lanes = 2 * P::frames;
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> binade(0, 40), period(-80000, 80000);
    const double twoPi = 2.0 * 3.14159265358979323846;
    std::vector<double> sineArguments = {0.0,   -0.0,     0x1p19,      -0x1p19, 0x1.0000000000001p19,
                                         1e300, 3.0e-300, std::nan("")};
    std::vector<double> exponents = {0.0, -0.0, -700.0, -700.0000000001, -37.9, -1e-300, std::nan("")};
    for (int i = 0; i < 200000; ++i) {
        // A float, scaled into a random binade, and the midpoint above it.
        const float f = std::ldexp(unit(rng), -binade(rng));
        const double midpoint = (static_cast<double>(f) + std::nextafter(f, 2.0f)) / 2.0;
        sineArguments.push_back(std::asin(midpoint) + twoPi * (i % 4 == 0 ? period(rng) : 0));
        sineArguments.push_back(3.14159265358979323846 - std::asin(midpoint));
        if (midpoint > 0.0 && midpoint < 1.0)
            exponents.push_back(std::log1p(-midpoint));
    }
    for (size_t i = 0; i + lanes <= sineArguments.size(); i += lanes) {
        const typename P::D s = packs::sineForFloat<P>(P::loadFrames(&sineArguments[i], P::frames), P::zero(), true);
        for (int k = 0; k < lanes; ++k)
            ASSERT_TRUE(sameBits(static_cast<float>(P::lane(s, k)), static_cast<float>(std::sin(sineArguments[i + k]))))
                << std::hexfloat << sineArguments[i + k];
    }
    for (size_t i = 0; i + lanes <= exponents.size(); i += lanes) {
        // v = -e with sigma = -1, and v = e with sigma = +1 where e < 0.
        for (double sigma : {1.0, -1.0}) {
            double v[lanes];
            bool usable = true;
            for (int k = 0; k < lanes; ++k) {
                v[k] = sigma < 0 ? -exponents[i + k] : exponents[i + k];
                usable = usable && (sigma < 0 || v[k] < 0);
            }
            if (!usable)
                continue;
            const typename P::D s = packs::signedOneMinusExp<P>(P::loadFrames(v, P::frames), P::broadcast(sigma), true);
            for (int k = 0; k < lanes; ++k)
                ASSERT_TRUE(sameBits(static_cast<float>(P::lane(s, k)),
                                     static_cast<float>((1.0 - std::exp(sigma * v[k])) * sigma)))
                    << std::hexfloat << v[k];
        }
    }
}

// Inputs a sine fold turns into arguments at and around multiples of pi,
// where the result is tiny and its float depends on the last bits.
inline std::vector<float> nearMultiplesOfPi(float sineScale) {
    std::vector<float> v;
    for (int k = -60; k <= 60; ++k) {
        const float x = static_cast<float>(k * 3.14159265358979323846 / static_cast<double>(sineScale));
        float lower = x, upper = x;
        for (int step = 0; step < 3; ++step) {
            lower = std::nextafter(lower, -1e30f);
            upper = std::nextafter(upper, 1e30f);
        }
        for (float y = lower; y <= upper; y = std::nextafter(y, 1e30f))
            v.push_back(y);
    }
    return v;
}

template <class P>
void expectStageLanesMatchScalarForms() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> noise;
    for (int i = 0; i < 4000; ++i)
        noise.push_back(unit(rng) * (i < 2000 ? static_cast<float>(i) / 2000.0f : 1.0f));  // rising, then steady
    const std::vector<float> odd = {0.0f, -0.0f, 1e-40f, -1e-40f, 3e38f, -3e38f, nan, 0.5f, 1e-30f, -1.0f, 2.0f, nan};

    for (float threshold : {0.0f, 0.3f, 0.5f, 0.75f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "threshold " << threshold);
        AnarchikStage stage;
        reference::Anarchik twin;
        stage.setThreshold(threshold);
        twin.setThreshold(threshold);
        std::vector<float> in = nearMultiplesOfPi(stage.constants().sineScale);
        const float clip = stage.constants().clipLevel;
        for (float c : {std::nextafter(clip, 0.0f), clip, std::nextafter(clip, 10.0f), -clip})
            in.push_back(c);
        in.insert(in.end(), odd.begin(), odd.end());
        in.insert(in.end(), noise.begin(), noise.end());
        // Left and right shifted by one, so that the two differ.
        std::vector<float> frames;
        for (size_t i = 0; i < in.size(); ++i) {
            frames.push_back(in[i]);
            frames.push_back(in[(i + 1) % in.size()]);
        }
        typename AnarchikStage::template Lanes<P> lanes(stage);
        expectSameAsProcessPair<P>(lanes, twin, frames, [&](float l, float r) { twin.processPair(l, r); });
        if (testing::Test::HasFatalFailure())
            return;

        SoftClipStage soft;
        reference::Soft softTwin;
        soft.setThreshold(threshold);
        softTwin.setThreshold(threshold);
        typename SoftClipStage::template Lanes<P> softLanes(soft);
        expectSameAsProcessPair<P>(softLanes, softTwin, frames, [&](float l, float r) { softTwin.processPair(l, r); });
        if (testing::Test::HasFatalFailure())
            return;
    }

    for (float drive : {0.0f, 1.5f, 57.75f, 150.0f}) {
        SCOPED_TRACE(testing::Message() << "drive " << drive);
        std::vector<float> frames;
        for (size_t i = 0; i < noise.size(); ++i) {
            frames.push_back(noise[i]);
            frames.push_back(-noise[(i + 7) % noise.size()]);
            if (i % 500 == 0)
                frames.insert(frames.end(), odd.begin(), odd.end());
        }
        // Shaped values around |x drive| = 2^-9, below which the arctangent's
        // 1e-10 moves the sum's float.
        const std::atomic<float> atomicDrive{drive};
        {
            AtanFuzzStage stage, twin;
            {
                typename AtanFuzzStage::template Lanes<P> lanes(stage, atomicDrive);
                expectSameAsProcessPair<P>(lanes, twin, frames,
                                           [&](float l, float r) { twin.processPair(l, r, drive); });
            }
            expectSamePeaks(stage, twin);
        }
        {
            // Around |x drive| = 2^-9, below which the arctangent's 1e-10
            // moves the sum's float; from fresh peaks, as small as these, so
            // that the move reaches the output.
            std::vector<float> edges;
            float edge = 0x1p-9f / fuzzUsableDrive(drive);
            for (int step = 0; step < 16; ++step, edge = std::nextafter(edge, 0.0f))
                edges.insert(edges.end(), {edge, -edge, std::nextafter(edge, 1.0f), edge});
            AtanFuzzStage stage, twin;
            typename AtanFuzzStage::template Lanes<P> lanes(stage, atomicDrive);
            expectSameAsProcessPair<P>(lanes, twin, edges, [&](float l, float r) { twin.processPair(l, r, drive); });
        }
        {
            ExpFuzzStage stage, twin;
            {
                typename ExpFuzzStage::template Lanes<P> lanes(stage, atomicDrive);
                expectSameAsProcessPair<P>(lanes, twin, frames,
                                           [&](float l, float r) { twin.processPair(l, r, drive); });
            }
            expectSamePeaks(stage, twin);
        }
        if (testing::Test::HasFatalFailure())
            return;
    }
}

}  // namespace
}  // namespace packcases
