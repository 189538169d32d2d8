/*
 * Runs the real filter and the four shaping stages beside their literal counterparts from the
 * reference namespace, frame by frame, on the same random input. Each side feeds its own filter
 * output into its own four stages, so a filter difference also shows in every stage comparison of
 * that frame. Redesigns, thresholds, drive, resets and gain are drawn once from the shared
 * generator and applied to both sides before the frame runs. Mismatches are counted over all
 * frames, only the first five are described, and the test passes only when the count is zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "AnarchikStage.h"
#include "AtanFuzzStage.h"
#include "BiquadFilter.h"
#include "ExpFuzzStage.h"
#include "SoftClipStage.h"
#include "support/Bits.h"
#include "support/FrameByFrame.h"
#include "support/ReferenceChain.h"

namespace {

// Long random run through the real chain (its lane forms, frame by frame) and the literal one side by side:
// random signal levels (down to subnormal, up past the clip levels), random
// redesigns, thresholds (also outside [0, 1]), drives and resets between
// frames. Every output must agree bit for bit.
TEST(ReferenceAgreement, RealChainMatchesLiteralChainBitForBit) {
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Log-uniform draws give each octave between 104.4 and 20000.08 Hz the same share of designs.
    std::uniform_real_distribution<float> logF(std::log(104.4f), std::log(20000.08f));
    std::uniform_real_distribution<float> logQ(std::log(0.01f), std::log(1.0f));
    // Thresholds reach 0.2 past both ends of [0, 1].
    std::uniform_real_distribution<float> threshold(-0.2f, 1.2f);
    std::uniform_int_distribution<int> type(1, 4);
    const float levels[] = {1e-39f, 1e-20f, 1e-3f, 0.3f, 1.0f, 4.0f, 80.0f};
    std::uniform_int_distribution<int> level(0, 6);

    BiquadFilter filter;
    SoftClipStage soft;
    AnarchikStage anarchik;
    AtanFuzzStage atanFuzz;
    ExpFuzzStage expFuzz;
    reference::Biquad refFilter;
    reference::Soft refSoft;
    reference::Anarchik refAnarchik;
    reference::AtanFuzz refAtan;
    reference::ExpFuzz refExp;

    float drive = 1.5f;
    float gain = 0.3f;
    long mismatches = 0;
    for (int frame = 0; frame < 400000; ++frame) {
        // Frame 0 always designs, so both filters start designed; after that a redesign comes
        // about once in 512 frames.
        if (frame == 0 || rng() % 512 == 0) {
            const float f = std::exp(logF(rng)), q = std::exp(logQ(rng));
            const int t = type(rng);
            // The same type number reaches the real filter as a FilterType and the reference as a
            // plain int.
            filter.design(f, q, 44100.0f, static_cast<FilterType>(t));
            refFilter.design(f, q, 44100.0f, t);
        }
        if (frame == 0 || rng() % 1024 == 0) {
            // One threshold in eight is exactly 0.5.
            const float t = rng() % 8 == 0 ? 0.5f : threshold(rng);
            soft.setThreshold(t);
            anarchik.setThreshold(t);
            refSoft.setThreshold(t);
            refAnarchik.setThreshold(t);
            // Drive follows the threshold in two straight pieces: 0.5 gives 39, 0.75 gives 57.75,
            // 1.0 gives 150, and -0.2 gives -13.5.
            drive = t <= 0.75f ? t * 75.0f + 1.5f : (t - 0.75f) * 200.0f + 100.0f;
            // One threshold change in sixteen sets drive to zero.
            if (rng() % 16 == 0)
                drive = 0.0f;
        }
        if (frame == 0 || rng() % 8192 == 0) {
            filter.reset();
            refFilter.reset();
        }
        // Gain changes about once in 2048 frames, from subnormal 1e-39 up to 80.
        if (rng() % 2048 == 0)
            gain = levels[level(rng)];

        const float xl = unit(rng) * gain, xr = unit(rng) * gain;
        const StereoFrame y = filterFrame(filter, xl, xr);
        const float yl = y.left, yr = y.right;
        // Channel 0 is left and 1 is right in the reference filter's state.
        const float ryl = refFilter.processSample(0, xl), ryr = refFilter.processSample(1, xr);
        const StereoFrame softOut = shapeFrame(soft, yl, yr);
        const StereoFrame anarchikOut = shapeFrame(anarchik, yl, yr);
        const StereoFrame atanOut = shapeFrame(atanFuzz, yl, yr, drive);
        const StereoFrame expOut = shapeFrame(expFuzz, yl, yr, drive);
        refSoft.processPair(ryl, ryr);
        refAnarchik.processPair(ryl, ryr);
        refAtan.processPair(ryl, ryr, drive);
        refExp.processPair(ryl, ryr, drive);

        // Bits are compared, so NaN results agree only when their bits match and signed zeros
        // count as different.
        const bool same =
            bitsOf(yl) == bitsOf(ryl) && bitsOf(yr) == bitsOf(ryr) && bitsOf(softOut.left) == bitsOf(refSoft.outLeft) &&
            bitsOf(softOut.right) == bitsOf(refSoft.outRight) &&
            bitsOf(anarchikOut.left) == bitsOf(refAnarchik.outLeft) &&
            bitsOf(anarchikOut.right) == bitsOf(refAnarchik.outRight) &&
            bitsOf(atanOut.left) == bitsOf(refAtan.outLeft) && bitsOf(atanOut.right) == bitsOf(refAtan.outRight) &&
            bitsOf(expOut.left) == bitsOf(refExp.outLeft) && bitsOf(expOut.right) == bitsOf(refExp.outRight);
        // The count is raised only when a frame differs; detail stops after five to keep the log
        // short.
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << "frame " << frame << " filter " << yl << "/" << ryl << " soft " << softOut.left << "/"
                          << refSoft.outLeft << " anarchik " << anarchikOut.left << "/" << refAnarchik.outLeft
                          << " atan " << atanOut.left << "/" << refAtan.outLeft << " exp " << expOut.left << "/"
                          << refExp.outLeft;
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
