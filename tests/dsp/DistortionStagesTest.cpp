/*
 * Pins the distortion stages' numbers bit for bit. The soft clip and anarchik tests cover the
 * constants derived from a threshold, outputs for chosen inputs, and clamping of out-of-range or
 * NaN thresholds. The two fuzz stages are checked on five-frame output sequences from a fresh
 * state. Outputs are compared through bitsOf, so signed zeros, flushed subnormals and one-ulp
 * rounding differences all count. The fuzz tests also read and compare the stages' internal peak
 * fields directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "AnarchikStage.h"
#include "AtanFuzzStage.h"
#include "ExpFuzzStage.h"
#include "SoftClipStage.h"
#include "support/Bits.h"
#include "support/FrameByFrame.h"

namespace {

TEST(SoftClipStage, CurveConstantsAndOutputs) {
    struct Row {
        float threshold, curve, in, out;
    };
    // Threshold 0 passes input through unchanged. The right channel gets -in and must give exactly
    // -out, so the curve is checked to be odd; for example, threshold 0.5 maps 0.5 to 0.7375.
    const Row rows[] = {
        {0.0f, 0.0f, 0.3f, 0.3f},
        {0.0f, 0.0f, -0.7f, -0.7f},
        {0.5f, 1.8095238f, 0.5f, 0.7375f},
        {1.0f, 37.999992f, 0.5f, 0.975f},
        {1.0f, 37.999992f, -0.25f, -0.92857140f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.threshold << " " << r.in);
        SoftClipStage stage;
        stage.setThreshold(r.threshold);
        const StereoFrame y = shapeFrame(stage, r.in, -r.in);
        EXPECT_EQ(bitsOf(y.left), bitsOf(r.out));
        EXPECT_EQ(bitsOf(y.right), bitsOf(-r.out));
        EXPECT_EQ(bitsOf(stage.constants().curve), bitsOf(r.curve));
        // curvePlusOne must equal curve plus one added in double and rounded once to float.
        EXPECT_EQ(bitsOf(stage.constants().curvePlusOne), bitsOf(static_cast<float>(double(r.curve) + 1.0)));
    }
}

TEST(SoftClipStage, UnitInputStaysUnitAndTinyOutputIsFlushed) {
    SoftClipStage stage;
    for (float t : {0.0f, 0.1f, 0.37f, 0.5f, 0.8f, 1.0f}) {
        stage.setThreshold(t);
        const StereoFrame y = shapeFrame(stage, 1.0f, -1.0f);
        // The tolerance is about one float epsilon near 1.0.
        EXPECT_NEAR(y.left, 1.0f, 1.2e-7f) << t;
        EXPECT_NEAR(y.right, -1.0f, 1.2e-7f) << t;
    }
    stage.setThreshold(0.0f);
    // A negative subnormal input and a negative zero must both come out as +0 bits.
    const StereoFrame tiny = shapeFrame(stage, -1e-40f, -0.0f);
    EXPECT_EQ(bitsOf(tiny.left), 0u);
    EXPECT_EQ(bitsOf(tiny.right), 0u);
}

// A threshold of 1/0.95 or more would give the curve a pole or an infinite
// value; NaN would poison it. They are limited to [0, 1].
TEST(SoftClipStage, ThresholdOutsideUnitRangeIsLimited) {
    struct Row {
        float threshold, sameAs;
    };
    const Row rows[] = {
        {1.0526316f, 1.0f}, {1.2f, 1.0f}, {1e9f, 1.0f}, {-0.5f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Row& r : rows) {
        SoftClipStage limited, expected;
        limited.setThreshold(r.threshold);
        expected.setThreshold(r.sameAs);
        EXPECT_EQ(bitsOf(limited.constants().curve), bitsOf(expected.constants().curve)) << r.threshold;
        EXPECT_EQ(bitsOf(limited.constants().curvePlusOne), bitsOf(expected.constants().curvePlusOne));
        // An input of -3, outside the unit range, must still give finite output on a limited
        // stage.
        const StereoFrame y = shapeFrame(limited, -3.0f, 0.9f);
        EXPECT_TRUE(std::isfinite(y.left) && std::isfinite(y.right));
    }
}

TEST(AnarchikStage, ConstantsPerThreshold) {
    struct Row {
        float threshold, clipLevel, sineScale;
    };
    const Row rows[] = {
        {0.0f, 62.499996f, 1.0004213f},
        {0.1f, 5.0f, 1.0689594f},
        {0.25f, 2.0f, 1.5707964f},
        {0.5f, 0.98425192f, -63.526558f},
        {0.75f, 0.66666669f, -4.712389f},
        {1.0f, 0.50403225f, -124.05191f},
        // Lands on 0 after the nudge; taken as threshold 0 instead of dividing by zero.
        {-0.008f, 62.499996f, 1.0004213f},
    };
    for (const Row& r : rows) {
        AnarchikStage stage;
        stage.setThreshold(r.threshold);
        EXPECT_EQ(bitsOf(stage.constants().clipLevel), bitsOf(r.clipLevel)) << r.threshold;
        EXPECT_EQ(bitsOf(stage.constants().sineScale), bitsOf(r.sineScale)) << r.threshold;
    }
    // Only exactly 0.5 is nudged; its neighbour sits next to a zero of the sine.
    AnarchikStage near;
    // Only exact 0.5 is special; this neighbour gives a sineScale near 8.07e6, and its clipLevel
    // is the double reciprocal of twice the threshold, rounded to float.
    near.setThreshold(0.4999999f);
    EXPECT_NEAR(near.constants().sineScale, 8.07e6f, 0.01e6f);
    EXPECT_EQ(bitsOf(near.constants().clipLevel), bitsOf(static_cast<float>(1.0 / double(0.9999998f))));
}

TEST(AnarchikStage, ClipsPositiveAboveClipLevelOtherwiseSineUnflushed) {
    AnarchikStage stage;
    stage.setThreshold(0.25f);
    struct Row {
        float in;
        float out;
        float tolerance;
    };
    // Rows with tolerance 0 need bit equality; the others use EXPECT_NEAR because they land near a
    // zero of the sine.
    const Row rows[] = {
        {0.5f, 0.70710677f, 0.0f},
        {2.0f, 0.0f, 1e-6f},  // equal to clipLevel: sine branch
        {2.0000002f, 1.0f, 0.0f},
        {1e6f, 1.0f, 0.0f},
        {-3.0f, 1.0f, 1e-6f},  // negatives are never clipped
        {1e-40f, static_cast<float>(std::sin(double(1e-40f) * double(1.5707964f))), 0.0f},
    };
    StereoFrame y{};
    for (const Row& r : rows) {
        y = shapeFrame(stage, r.in, r.in);
        if (r.tolerance == 0.0f) {
            EXPECT_EQ(bitsOf(y.left), bitsOf(r.out)) << r.in;
        } else {
            EXPECT_NEAR(y.left, r.out, r.tolerance) << r.in;
        }
        EXPECT_EQ(bitsOf(y.right), bitsOf(y.left));
    }
    // After the loop y holds the output for the 1e-40 input, which must stay subnormal because
    // this stage does not flush.
    EXPECT_EQ(std::fpclassify(y.left), FP_SUBNORMAL);
}

// Drives one stage across five frames, so state carried between frames is checked too; failures
// report the step index.
template <typename Stage>
void expectSequence(Stage& stage, float drive, const float (&inL)[5], const float (&inR)[5], const float (&outL)[5],
                    const float (&outR)[5]) {
    for (int i = 0; i < 5; ++i) {
        const StereoFrame y = shapeFrame(stage, inL[i], inR[i], drive);
        EXPECT_EQ(bitsOf(y.left), bitsOf(outL[i])) << "step " << i << " got " << y.left;
        EXPECT_EQ(bitsOf(y.right), bitsOf(outR[i])) << "step " << i << " got " << y.right;
    }
}

// The right input is the negated left input, so any channel asymmetry in the outputs reveals
// per-channel peak state.
const float fuzzInL[5] = {0.5f, 0.25f, -0.5f, 0.0f, 0.5f};
const float fuzzInR[5] = {-0.5f, -0.25f, 0.5f, 0.0f, -0.5f};

TEST(AtanFuzzStage, FreshStageSequenceAndInitialState) {
    AtanFuzzStage stage;
    // A fresh stage starts with an input peak of 1e-4 as a float and a zero shaped reciprocal.
    EXPECT_EQ(bitsOf(stage.inPeakLeft), bitsOf(9.99999975e-05f));
    EXPECT_EQ(bitsOf(stage.quarterPi), bitsOf(0.78539819f));
    EXPECT_EQ(bitsOf(stage.threeQuarterPi), bitsOf(2.3561945f));
    EXPECT_EQ(stage.shapedRecipLeft, 0.0f);
    expectSequence(stage, 1.5f, fuzzInL, fuzzInR, {0.5f, 0.35714290f, -0.5f, 0.0f, 0.5f},
                   {0.0f, 0.0f, 0.5f, 0.0f, -0.5f});
}

TEST(ExpFuzzStage, FreshStageSequence) {
    ExpFuzzStage stage;
    expectSequence(stage, 1.5f, fuzzInL, fuzzInR, {0.0f, 0.0f, 0.5f, 0.0f, -0.5f}, {0.0f, 0.0f, 0.0f, 0.0f, 0.5f});
    // The first right sample met an input peak of 1e-4 and drove the shaped peak to 1.
    EXPECT_EQ(stage.shapedPeakRight, 1.0f);
}

TEST(FuzzStages, SilenceIsExactZeroAndZeroDriveActsAsTiny) {
    AtanFuzzStage atan;
    ExpFuzzStage exp;
    for (int i = 0; i < 8; ++i) {
        atan.processPair(0.0f, -0.0f, 1.5f);
        exp.processPair(0.0f, -0.0f, 150.0f);
        // ORing the four bit patterns checks that all outputs are +0 at once, including after -0
        // input.
        EXPECT_EQ(bitsOf(atan.outLeft) | bitsOf(atan.outRight) | bitsOf(exp.outLeft) | bitsOf(exp.outRight), 0u);
    }
    AtanFuzzStage atanZero;
    ExpFuzzStage expZero;
    // With drive 0, the atan stage passes 0.5 through unchanged while the exp stage outputs +0.
    atanZero.processPair(0.5f, 0.5f, 0.0f);
    expZero.processPair(0.5f, 0.5f, 0.0f);
    EXPECT_EQ(atanZero.outLeft, 0.5f);
    EXPECT_EQ(bitsOf(expZero.outLeft), 0u);
    // A NaN drive is treated the same way instead of poisoning the peaks.
    AtanFuzzStage atanNaN;
    atanNaN.processPair(0.5f, 0.5f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(atanNaN.outLeft, 0.5f);
    EXPECT_FALSE(std::isnan(atanNaN.shapedPeakLeft));
}

template <typename Stage>
void expectNaNInputLeavesPeaks() {
    Stage stage;
    stage.processPair(0.6f, -0.4f, 3.0f);
    stage.processPair(-0.3f, 0.7f, 3.0f);
    // Copies the state after two frames; the memcmp then compares the ten floats laid out from
    // inPeakLeft onward.
    const Stage before = stage;
    stage.processPair(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), 3.0f);
    EXPECT_TRUE(std::memcmp(&stage.inPeakLeft, &before.inPeakLeft, 10 * sizeof(float)) == 0);
}

TEST(FuzzStages, NaNInputLeavesPeaksAlone) {
    expectNaNInputLeavesPeaks<AtanFuzzStage>();
    expectNaNInputLeavesPeaks<ExpFuzzStage>();
}

}  // namespace
