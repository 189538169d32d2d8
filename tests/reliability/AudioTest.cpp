// Audio as hosts deliver it: three sample rates, with and without a
// suspend/resume around the rate change, block sizes from 0 to 4096, both
// modes, noise, full-scale steps and DC, every parameter corner, and
// automation between sub-blocks. Output must stay finite, be the same
// however the host cuts its blocks, and hold no subnormal for noise input.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>
#include <vector>

#include "support/ClassicHost.h"

namespace {

// Three input shapes: random noise, full-scale steps and constant DC.
enum class Signal { noise, steps, dc };
constexpr Signal allSignals[] = {Signal::noise, Signal::steps, Signal::dc};

// Only noise uses the seed; steps and DC are the same for any seed.
Stereo makeSignal(Signal kind, size_t frames, uint32_t seed) {
    if (kind == Signal::noise)
        return noise(frames, seed);
    Stereo s(frames);
    for (size_t i = 0; i < frames; ++i) {
        if (kind == Signal::dc) {
            s.left[i] = 1.0f;
            s.right[i] = -1.0f;
        } else {  // +1, -1 and silence in turn, 40 frames each
            // The pattern repeats every 120 frames, and the right channel is always the negation
            // of the left.
            const float level = ((i / 40) % 3 == 0) ? 1.0f : ((i / 40) % 3 == 1 ? -1.0f : 0.0f);
            s.left[i] = level;
            s.right[i] = -level;
        }
    }
    return s;
}

// Counts NaN or infinite samples and subnormal ones; the counts add up across calls, so one Tally
// can cover several ranges.
struct Tally {
    long nonFinite = 0;
    long subnormal = 0;
    void add(const float* samples, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const int kind = std::fpclassify(samples[i]);
            nonFinite += kind == FP_NAN || kind == FP_INFINITE;
            subnormal += kind == FP_SUBNORMAL;
        }
    }
    // Covers the range [from, to) on both channels; to must be no smaller than from and no larger
    // than the frames held.
    void add(const Stereo& s, size_t from, size_t to) {
        add(s.left.data() + from, to - from);
        add(s.right.data() + from, to - from);
    }
};

// Processes `in` in blocks of `block` frames (a zero-frame call before
// each), replacing or adding to zeros.
Stereo processInBlocks(ClassicHost& host, const Stereo& in, size_t block, bool replacing) {
    // Replacing prefills 12345 so that an unwritten frame shows; accumulating adds onto zeros, so
    // its result should equal the replacing output in value.
    Stereo out(in.frames(), replacing ? 12345.0f : 0.0f);
    // block must be non-zero, or the loop never advances. The last block is shorter when block
    // does not divide the length: 4096 in blocks of 7 ends with 4096 - 585 × 7 = 1 frame.
    for (size_t at = 0; at < in.frames(); at += block) {
        const size_t n = std::min(block, in.frames() - at);
        float* inputs[2] = {const_cast<float*>(in.left.data()) + at, const_cast<float*>(in.right.data()) + at};
        float* outputs[2] = {out.left.data() + at, out.right.data() + at};
        // The zero-frame call must change neither the output nor the effect's state, since every
        // cut has to match the single-block reference.
        host.run(replacing, inputs, outputs, 0);
        host.run(replacing, inputs, outputs, static_cast<int32_t>(n));
    }
    return out;
}

bool sameValues(const Stereo& a, const Stereo& b) {  // +0 and -0 alike
    if (a.frames() != b.frames())
        return false;
    // Uses ==, so -0 matches +0 and any NaN makes the result false.
    for (size_t i = 0; i < a.frames(); ++i)
        if (!(a.left[i] == b.left[i] && a.right[i] == b.right[i]))
            return false;
    return true;
}

using Setting = std::array<float, 6>;
// Each stage and each filter type once, at settings a user would pick.
constexpr Setting settings[] = {
    {0.0f, 0.5f, 0.7f, 0.0f, 0.5f, 0.5f},
    {0.3f, 0.2f, 1.0f, 0.3f, 0.8f, 0.9f},
    {0.6f, 0.8f, 0.1f, 0.6f, 0.2f, 0.7f},
    {0.9f, 1.0f, 0.0f, 0.9f, 1.0f, 1.0f},
};

// The order is suspend if asked, then sample rate and block size, then resume, and the six
// parameters only after that.
void prepare(ClassicHost& host, float rate, bool aroundMains, int32_t block, const Setting& setting) {
    if (aroundMains)
        host.dispatch(effMainsChanged, 0, 0);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    host.dispatch(effSetBlockSize, 0, block);
    if (aroundMains)
        host.dispatch(effMainsChanged, 0, 1);
    for (int32_t i = 0; i < 6; ++i)
        host.set(i, setting[static_cast<size_t>(i)]);
}

TEST(Audio, FiniteAndIndependentOfBlockSizeAcrossRatesAndModes) {
    constexpr size_t frames = 4096;
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
        for (bool aroundMains : {false, true})
            for (Signal signal : allSignals)
                for (size_t s = 0; s < std::size(settings); ++s) {
                    SCOPED_TRACE(testing::Message() << "rate " << rate << " mains " << aroundMains << " signal "
                                                    << static_cast<int>(signal) << " setting " << s);
                    const Stereo in = makeSignal(signal, frames, 17 + static_cast<uint32_t>(s));
                    ClassicHost whole;
                    prepare(whole, rate, aroundMains, frames, settings[s]);
                    // The reference is a single replacing block covering all 4096 frames, on a
                    // host told that block size.
                    const Stereo reference = processInBlocks(whole, in, frames, true);
                    Tally tally;
                    tally.add(reference, 0, frames);
                    ASSERT_EQ(tally.nonFinite, 0);
                    // Steps and DC are only required to stay finite.
                    if (signal == Signal::noise) {
                        ASSERT_EQ(tally.subnormal, 0);
                    }

                    // The sizes include 1 and odd sizes that leave a short last block; each size
                    // runs on a fresh host prepared with that block size.
                    for (size_t block : {1, 7, 31, 64, 512, 1024}) {
                        for (bool replacing : {true, false}) {
                            ClassicHost host;
                            prepare(host, rate, aroundMains, static_cast<int32_t>(block), settings[s]);
                            const Stereo out = processInBlocks(host, in, block, replacing);
                            if (replacing) {
                                // Replacing output must equal the reference under Stereo's ==;
                                // accumulating output is compared by value, so a zero of either
                                // sign matches.
                                ASSERT_TRUE(out == reference) << "block " << block;
                            } else {
                                ASSERT_TRUE(sameValues(out, reference)) << "accumulating, block " << block;
                            }
                        }
                    }
                }
}

TEST(Audio, EveryParameterCornerStaysFinite) {
    // All 5^6 corners: each parameter at 0, 0.25, 0.5, 0.75 and 1, which
    // covers every filter type with every stage. Noise, full-scale steps,
    // DC, then silence for the decaying tail.
    constexpr float levels[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    const Stereo noiseIn = makeSignal(Signal::noise, 128, 3);
    const Stereo stepsIn = makeSignal(Signal::steps, 120, 0);
    const Stereo dcIn = makeSignal(Signal::dc, 64, 0);
    Stereo in;
    for (const Stereo* part : {&noiseIn, &stepsIn, &dcIn}) {
        in.left.insert(in.left.end(), part->left.begin(), part->left.end());
        in.right.insert(in.right.end(), part->right.begin(), part->right.end());
    }
    // 128 noise, 120 step and 64 DC frames give signalEnd = 312, and 320 silent frames follow, for
    // 632 in all.
    const size_t signalEnd = in.frames();
    in.left.resize(signalEnd + 320, 0.0f);
    in.right.resize(signalEnd + 320, 0.0f);

    long tailSubnormals = 0, cornersWithTail = 0;
    for (int corner = 0; corner < 15625; ++corner) {
        Setting setting;
        // corner is read in base 5, with digit i giving parameter i. For example, corner 7 = 2 + 1
        // × 5 sets parameter 0 to 0.5, parameter 1 to 0.25 and the rest to 0.
        for (int i = 0, c = corner; i < 6; ++i, c /= 5)
            setting[static_cast<size_t>(i)] = levels[c % 5];
        ClassicHost host;
        for (int32_t i = 0; i < 6; ++i)
            host.set(i, setting[static_cast<size_t>(i)]);
        // Even corners replace and odd corners accumulate, so both modes are exercised across the
        // corners.
        const Stereo out = processInBlocks(host, in, 64, corner % 2 == 0);
        Tally noisePart, rest;
        noisePart.add(out, 0, noiseIn.frames());
        // rest covers the steps, the DC and the silent tail; only its non-finite count must be
        // zero.
        rest.add(out, noiseIn.frames(), out.frames());
        ASSERT_EQ(noisePart.nonFinite + rest.nonFinite, 0)
            << "corner " << setting[0] << " " << setting[1] << " " << setting[2] << " " << setting[3] << " "
            << setting[4] << " " << setting[5];
        ASSERT_EQ(noisePart.subnormal, 0) << "noise gave subnormal output at corner " << corner;
        tailSubnormals += rest.subnormal;
        cornersWithTail += rest.subnormal > 0;
    }
    // The final gain may scale a decaying tail's last values below the
    // normal range; counted for the record, not an error.
    RecordProperty("tailSubnormals", static_cast<int>(tailSubnormals));
    std::printf("subnormal outputs after the signal stops: %ld in %ld of 15625 corners\n", tailSubnormals,
                cornersWithTail);
}

TEST(Audio, ValuesAtTheEdgesOfTheRangeStayFinite) {
    // In range, but where a mapping divides by something small or lands
    // next to a bound: subnormal and tiny values, values next to the
    // selector bounds and next to 1.
    const float edges[] = {FLT_TRUE_MIN,
                           1e-39f,
                           FLT_MIN,
                           1e-30f,
                           1e-7f,
                           std::nextafter(0.25f, 0.0f),
                           std::nextafter(0.5f, 0.0f),
                           std::nextafter(0.5f, 1.0f),
                           std::nextafter(0.75f, 1.0f),
                           std::nextafter(1.0f, 0.0f)};
    const Stereo in = noise(256, 43);
    // When index is 3, the edge overwrites the disto type just set, so the four disto passes
    // repeat the same setting.
    for (int32_t index = 0; index < 6; ++index)
        for (float edge : edges)
            for (float distoType : {0.0f, 0.25f, 0.5f, 0.75f}) {
                ClassicHost host;
                host.set(3, distoType);
                host.set(index, edge);
                Tally tally;
                tally.add(processInBlocks(host, in, 64, true), 0, in.frames());
                EXPECT_EQ(tally.nonFinite, 0)
                    << "parameter " << index << " = " << edge << " with disto type " << distoType;
            }
}

TEST(Audio, AutomationBetweenSubBlocksIsIndependentOfHowBlocksAreCut) {
    constexpr size_t subBlocks = 400, subBlock = 32;
    const Stereo in = noise(subBlocks * subBlock, 23);
    struct Write {
        int32_t index;  // -1: program change
        float value;
    };
    // The writes for each sub-block are drawn once, up front, so every render applies exactly the
    // same sequence of changes.
    std::vector<std::vector<Write>> writes(subBlocks);
    std::mt19937 rng(29);
    // An index of -1 draws a program change to one of 16 programs, carried in value; otherwise a
    // parameter gets a value in 0 to 1. Each sub-block gets 0 to 3 writes.
    std::uniform_int_distribution<int> count(0, 3), index(-1, 5), program(0, 15);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (auto& w : writes)
        for (int n = count(rng); n > 0; --n) {
            const int32_t i = index(rng);
            w.push_back({i, i < 0 ? static_cast<float>(program(rng)) : unit(rng)});
        }

    // cut 0: whole sub-blocks; otherwise each sub-block in random pieces.
    auto render = [&](bool replacing, uint32_t cutSeed) {
        ClassicHost host;
        std::mt19937 cuts(cutSeed);
        // Replacing prefills -7 so that an unwritten frame would differ from the reference.
        Stereo out(in.frames(), replacing ? -7.0f : 0.0f);
        for (size_t b = 0; b < subBlocks; ++b) {
            // Writes land only at sub-block starts, so every cut inside a sub-block sees the same
            // parameters.
            for (const Write& w : writes[b]) {
                if (w.index < 0)
                    host.selectProgram(static_cast<intptr_t>(w.value));
                else
                    host.set(w.index, w.value);
            }
            for (size_t at = b * subBlock, end = at + subBlock; at < end;) {
                // A piece can be 0 frames or everything that remains; since n never exceeds end -
                // at, the loop ends exactly at the sub-block end.
                const size_t n = cutSeed == 0 ? subBlock : std::uniform_int_distribution<size_t>(0, end - at)(cuts);
                float* inputs[2] = {const_cast<float*>(in.left.data()) + at, const_cast<float*>(in.right.data()) + at};
                float* outputs[2] = {out.left.data() + at, out.right.data() + at};
                host.run(replacing, inputs, outputs, static_cast<int32_t>(n));
                at += n;
            }
        }
        return out;
    };
    // The reference renders whole sub-blocks in replacing mode.
    const Stereo whole = render(true, 0);
    Tally tally;
    tally.add(whole, 0, whole.frames());
    EXPECT_EQ(tally.nonFinite, 0);
    EXPECT_EQ(tally.subnormal, 0);
    // Replacing with random cuts must match the reference exactly; accumulating with other random
    // cuts must match by value.
    EXPECT_TRUE(render(true, 31) == whole);
    EXPECT_TRUE(sameValues(render(false, 37), whole));
}

}  // namespace
