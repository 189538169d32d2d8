// The whole effect against a literal frame-by-frame computation built from
// the reference modules and the mapping functions, under random parameter
// writes, program changes and resets between processing calls.
#include <algorithm>

#include "EffectHarness.h"
#include "ParameterMapping.h"
#include "support/ReferenceChain.h"

namespace {

// Mirrors the effect in plain form: one biquad, four distortion stages, stored values for each
// program and the live values derived from them. set and selectProgram apply the rules the effect
// is held to, and frame computes one stereo frame before the output gain, which the caller
// applies.
struct ReferenceEffect {
    reference::Biquad filter;
    reference::Soft soft;
    reference::AtanFuzz atanFuzz;
    reference::ExpFuzz expFuzz;
    reference::Anarchik anarchik;
    // Each row holds the six raw values last accepted for that program. Row 0 is written, but
    // selectProgram(0) reads the constant defaults instead, so program 0 always restarts from
    // them.
    float programs[16][6];
    int current = 0;
    float cutoff = 1.0f, qFactor = 0.7f;
    int filterType = 1, distortionType = 1;
    float drive = 1.5f, outputGain = 1.0f;

    static constexpr float defaults[6] = {0.0f, 1.0f, 0.7f, 0.0f, 0.0f, 0.5f};

    // Applying program 0 through set designs the filter, and the reset then clears the filter's
    // history.
    ReferenceEffect() {
        for (auto& program : programs) std::copy(defaults, defaults + 6, program);
        selectProgram(0);
        filter.reset();
    }

    // Maps 0..1 to choices 1 to 4 in quarter bands; for example, 0.3 gives 2. Outside 0..1 it
    // keeps the current choice.
    static int selector(float v, int current) {
        if (v < 0.0f || v > 1.0f) return current;
        return v < 0.25f ? 1 : v < 0.5f ? 2 : v < 0.75f ? 3 : 4;
    }

    void redesign() {
        // The cutoff is clamped only for the design. The stored value stays raw, and the sample
        // rate is fixed at 44100 here.
        filter.design(cutoffToHz(std::clamp(cutoff, 0.0f, 1.0f)), qFactor, 44100.0f, filterType);
    }

    // Non-finite values and indices outside 0..5 return before storing, so the programs never hold
    // them.
    void set(int index, float v) {
        if (index < 0 || index > 5 || !std::isfinite(v)) return;
        programs[current][index] = v;
        switch (index) {
        case 0: filterType = selector(v, filterType); redesign(); break;
        case 1: cutoff = v; redesign(); break;
        // Values at or below 0.01 become 0.01f; for example, 0.0 designs with 0.01. The raw value
        // is still what is stored.
        case 2: qFactor = static_cast<double>(v) <= 0.01 ? 0.01f : v; redesign(); break;
        case 3: distortionType = selector(v, distortionType); break;
        case 4:
            soft.setThreshold(v);
            anarchik.setThreshold(v);
            drive = thresholdToDrive(v);
            break;
        case 5: outputGain = v * 2.0f; break;
        }
    }

    // Only redesigns the filter; it does not clear its history, so sound carries across program
    // changes.
    void selectProgram(int k) {
        current = k;
        const float* source = k == 0 ? defaults : programs[k];
        float values[6];
        std::copy(source, source + 6, values);
        for (int i = 0; i < 6; ++i) set(i, values[i]);
    }

    // Each channel is filtered, then the chosen stage runs. Choice 4 falls to the default branch,
    // and only the two fuzz stages take the drive.
    void frame(float xl, float xr, float& l, float& r) {
        const float yl = filter.processSample(0, xl);
        const float yr = filter.processSample(1, xr);
        switch (distortionType) {
        case 1: soft.processPair(yl, yr); l = soft.outLeft, r = soft.outRight; break;
        case 2: atanFuzz.processPair(yl, yr, drive); l = atanFuzz.outLeft, r = atanFuzz.outRight; break;
        case 3: expFuzz.processPair(yl, yr, drive); l = expFuzz.outLeft, r = expFuzz.outRight; break;
        default: anarchik.processPair(yl, yr); l = anarchik.outLeft, r = anarchik.outRight; break;
        }
    }
};

// Each pass runs both output modes and three seeds over 400 blocks of 0 to 300 frames. Actions 0
// to 11 write a parameter, 12 and 13 change program, 14 resets, and 15 to 19 only process.
TEST(ReferenceIdentity, RandomBlocksAndParameterChanges) {
    for (bool accumulate : {false, true}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            std::mt19937 rng(seed * 7919u + accumulate);
            Plugin p;
            ReferenceEffect ref;
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            std::uniform_real_distribution<float> wide(-0.5f, 1.5f);
            std::uniform_int_distribution<int> blockSize(0, 300), paramIndex(0, 5), program(0, 15),
                action(0, 19);
            const float choices[] = {0.1f, 0.3f, 0.6f, 0.9f};

            for (int block = 0; block < 400; ++block) {
                const int what = action(rng);
                if (what < 12) {
                    const int index = paramIndex(rng);
                    // Actions 0 to 8 draw a value in 0..1 and actions 9 to 11 draw one in
                    // -0.5..1.5. Selectors under action 6 get one of the four choice values, so
                    // every band is hit, and q under action 0 gets 0 to hit the floor.
                    float value = what < 9 ? unit(rng) : wide(rng);
                    if ((index == 0 || index == 3) && what < 6) value = choices[what % 4];
                    if (index == 2 && what == 0) value = 0.0f;
                    p.set(index, value);
                    ref.set(index, value);
                } else if (what < 14) {
                    const int k = program(rng);
                    p.selectProgram(k);
                    ref.selectProgram(k);
                } else if (what == 14) {
                    // effMainsChanged alternates its value from block to block, and the reference
                    // treats either value as a filter reset.
                    p.dispatch(effMainsChanged, 0, block % 2);
                    ref.filter.reset();
                }

                const size_t frames = static_cast<size_t>(blockSize(rng));
                const Stereo in = noise(frames, seed * 100000u + static_cast<uint32_t>(block),
                                        block % 3 == 0 ? 0.05f : 1.0f);
                // Replacing output is prefilled with 9.0 so any frame left unwritten shows.
                // Accumulating output starts from noise that the effect must add to.
                Stereo out = accumulate ? noise(frames, static_cast<uint32_t>(block), 0.5f) : Stereo(frames, 9.0f);
                Stereo expected = out;
                if (accumulate)
                    p.accumulate(in, out);
                else
                    p.replace(in, out);
                for (size_t i = 0; i < frames; ++i) {
                    float l, r;
                    ref.frame(in.left[i], in.right[i], l, r);
                    // Accumulating sums in double and rounds once to float, while replacing
                    // multiplies in float. The expected values follow these same steps because the
                    // comparison is exact.
                    const double g = ref.outputGain;
                    if (accumulate) {
                        expected.left[i] = static_cast<float>(expected.left[i] + l * g);
                        expected.right[i] = static_cast<float>(expected.right[i] + r * g);
                    } else {
                        expected.left[i] = l * ref.outputGain;
                        expected.right[i] = r * ref.outputGain;
                    }
                }
                ASSERT_TRUE(out == expected) << "seed " << seed << " block " << block
                                             << (accumulate ? " accumulating" : " replacing");
            }
        }
    }
}

}  // namespace
