// The whole effect against a literal frame-by-frame computation built from
// the reference modules and the mapping functions, under random parameter
// writes, program changes and resets between processing calls.
#include <algorithm>

#include "VevaraRivarrtion.h"
#include "support/ClassicHost.h"
#include "support/ReferenceEffect.h"

namespace {

TEST(ReferenceIdentity, RandomBlocksAndParameterChanges) {
    for (bool accumulate : {false, true}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            // Mixing the seed with the mode gives each of the six runs its own sequence; seed 2
            // accumulating starts from 2 * 7919 + 1 = 15839.
            std::mt19937 rng(seed * 7919u + accumulate);
            ClassicHost p;
            ReferenceEffect ref;
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            std::uniform_real_distribution<float> wide(-0.5f, 1.5f);
            // Action 0 to 11 writes a parameter, 12 and 13 change program, 14 resets, and 15 to 19
            // only process, so a quarter of the blocks change nothing.
            std::uniform_int_distribution<int> blockSize(0, 300), paramIndex(0, 5), program(0, 15), action(0, 19);
            const float choices[] = {0.1f, 0.3f, 0.6f, 0.9f};

            for (int block = 0; block < 400; ++block) {
                const int what = action(rng);
                if (what < 12) {
                    const int index = paramIndex(rng);
                    // Actions 9 to 11 draw from [-0.5, 1.5), so out-of-range values reach both
                    // sides and must be handled alike.
                    float value = what < 9 ? unit(rng) : wide(rng);
                    // Parameters 0 and 3 with actions 0 to 5 get one of four fixed values; action
                    // 5 gives choices[1] = 0.3.
                    if ((index == 0 || index == 3) && what < 6)
                        value = choices[what % 4];
                    // Parameter 2 is set to exactly zero only on action 0.
                    if (index == 2 && what == 0)
                        value = 0.0f;
                    p.set(index, value);
                    ref.set(index, value);
                } else if (what < 14) {
                    const int k = program(rng);
                    p.selectProgram(k);
                    ref.selectProgram(k);
                } else if (what == 14) {
                    // The mains argument alternates with block parity, while the reference clears
                    // its filter either way, so both must end with the same filter state.
                    p.dispatch(effMainsChanged, 0, block % 2);
                    ref.filter.reset();
                }

                // Sizes start at zero, so empty blocks are processed too.
                const size_t frames = static_cast<size_t>(blockSize(rng));
                const Stereo in =
                    noise(frames, seed * 100000u + static_cast<uint32_t>(block), block % 3 == 0 ? 0.05f : 1.0f);
                // When replacing, 9.0 prefill exposes any frame left unwritten; when accumulating,
                // expected copies the same noise so the reference adds onto identical starting
                // values.
                Stereo out = accumulate ? noise(frames, static_cast<uint32_t>(block), 0.5f) : Stereo(frames, 9.0f);
                Stereo expected = out;
                if (accumulate)
                    p.accumulate(in, out);
                else
                    p.replace(in, out);
                for (size_t i = 0; i < frames; ++i)
                    ref.frameInto(in.left[i], in.right[i], expected.left[i], expected.right[i], accumulate);
                ASSERT_TRUE(out == expected)
                    << "seed " << seed << " block " << block << (accumulate ? " accumulating" : " replacing");
            }
        }
    }
}

// Rates below 44100 reach the cutoff limit at the top of the range.
TEST(ReferenceIdentity, DesignRateSetByAFrontEnd) {
    // Rates on both sides of 44100, up to 384000.
    for (float rate : {8000.0f, 22050.0f, 48000.0f, 96000.0f, 384000.0f}) {
        std::mt19937 rng(static_cast<uint32_t>(rate));
        ClassicHost p;
        // The design rate is set on the effect object behind the host before any block is
        // processed.
        static_cast<VevaraRivarrtion*>(p.object())->setDesignSampleRate(rate);
        ReferenceEffect ref;
        ref.setDesignRate(rate);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // Unlike the test above, blocks here hold at least one frame.
        std::uniform_int_distribution<int> paramIndex(0, 5), blockSize(1, 200);
        for (int block = 0; block < 100; ++block) {
            const int index = paramIndex(rng);
            // Every fifth block that picks parameter 1 forces it to 1.0, so the top of the range
            // is hit repeatedly.
            const float value = block % 5 == 0 && index == 1 ? 1.0f : unit(rng);
            p.set(index, value);
            ref.set(index, value);
            const size_t frames = static_cast<size_t>(blockSize(rng));
            const Stereo in = noise(frames, static_cast<uint32_t>(block));
            Stereo out(frames), expected(frames);
            p.replace(in, out);
            for (size_t i = 0; i < frames; ++i)
                ref.frameInto(in.left[i], in.right[i], expected.left[i], expected.right[i], false);
            ASSERT_TRUE(out == expected) << "rate " << rate << " block " << block;
        }
    }
}

}  // namespace
