/*
 * Checks block processing of the whole effect through ClassicHost. It covers accumulate against
 * replace, in-place buffers, zero or negative frame counts, zero gain, and suspend and resume
 * resetting only the filter. It also checks that parameter changes land at block boundaries and
 * that the announced sample rate leaves the sound unchanged. Each test builds twin hosts with the
 * same Setting and compares their outputs bitwise with Stereo::operator==. Inputs are seeded
 * noise, so every run sees the same samples.
 */
#include <cmath>

#include "support/ClassicHost.h"

namespace {

// Settings that run each stage with audible filtering and a gain that is
// not a power of two, so roundings show.
struct Setting {
    // Normalized parameter values, in the same order as parameter indices 0 to 5.
    float filterType, cutoff, qFactor, distoType, threshold, gain;
};
const Setting settings[] = {
    {0.1f, 0.6f, 0.7f, 0.1f, 0.6f, 0.3f},   // low pass, soft
    {0.3f, 0.4f, 0.3f, 0.3f, 0.4f, 0.7f},   // high pass, fuzz atan
    {0.6f, 0.5f, 0.9f, 0.6f, 0.8f, 0.45f},  // band pass, fuzz exp
    {0.9f, 0.7f, 0.5f, 0.9f, 0.3f, 0.9f},   // notch, anarchik
};

void apply(ClassicHost& p, const Setting& s) {
    // The order must match the Param enum: filter type, cutoff, Q factor, distortion type,
    // threshold, gain.
    const float values[6] = {s.filterType, s.cutoff, s.qFactor, s.distoType, s.threshold, s.gain};
    for (int32_t i = 0; i < 6; ++i)
        p.set(i, values[i]);
}

TEST(Processing, AccumulateOntoZerosEqualsReplace) {
    const Stereo in = noise(4096, 21);
    for (const Setting& s : settings) {
        ClassicHost a, b;
        apply(a, s);
        apply(b, s);
        // A zero-filled destination, so the accumulated result is compared bitwise with the
        // replaced output.
        Stereo summed(in.frames(), 0.0f);
        a.accumulate(in, summed);
        EXPECT_TRUE(summed == b.replaced(in)) << "disto " << s.distoType;
    }
}

TEST(Processing, AccumulateAddsWithOneRounding) {
    const Stereo in = noise(4096, 22);
    const Stereo existing = noise(4096, 23, 0.5f);
    for (const Setting& s : settings) {
        // Gain 0.5 is unity: the replacing twin yields the stage output itself.
        ClassicHost unity, p;
        apply(unity, s);
        unity.set(gainParam, 0.5f);
        apply(p, s);
        const Stereo shaped = unity.replaced(in);
        Stereo out = existing;
        p.accumulate(in, out);

        // Gain 0.5 is unity, so the factor is twice the parameter; for example, gain 0.3 gives g =
        // 0.6.
        const double g = static_cast<double>(s.gain * 2.0f);
        bool twoRoundingsDiffer = false;
        for (size_t i = 0; i < in.frames(); ++i) {
            // The expected value is existing + shaped * g computed in double and rounded to float
            // only once.
            const float expectedLeft = static_cast<float>(existing.left[i] + shaped.left[i] * g);
            const float expectedRight = static_cast<float>(existing.right[i] + shaped.right[i] * g);
            ASSERT_EQ(out.left[i], expectedLeft) << "frame " << i;
            ASSERT_EQ(out.right[i], expectedRight) << "frame " << i;
            // Rounds the product to float before adding; at least one frame must differ from the
            // single-rounding result, or the fixture could not tell the two apart.
            const float product = static_cast<float>(shaped.left[i] * g);
            twoRoundingsDiffer |= (existing.left[i] + product) != expectedLeft;
        }
        // The fixture tells one rounding from two.
        EXPECT_TRUE(twoRoundingsDiffer);
    }
}

TEST(Processing, InPlaceEqualsSeparateBuffers) {
    const Stereo in = noise(2048, 24);
    for (const Setting& s : settings) {
        ClassicHost a, b;
        apply(a, s);
        apply(b, s);
        Stereo buffer = in;
        b.replace(buffer, buffer);
        EXPECT_TRUE(buffer == a.replaced(in)) << "disto " << s.distoType;
    }
}

TEST(Processing, NoFramesTouchesNothing) {
    const Stereo in = noise(512, 25);
    ClassicHost fresh, p;
    apply(fresh, settings[1]);
    apply(p, settings[1]);
    // Frame counts 0, -1 and INT32_MIN; null buffers are passed first, so any read through them
    // would crash.
    for (int32_t frames : {0, -1, INT32_MIN}) {
        // Not even the buffer pointers may be read.
        p.record()->processReplacing(p.record(), nullptr, nullptr, frames);
        p.record()->process(p.record(), nullptr, nullptr, frames);
        float guard[2] = {7.0f, 7.0f};
        float* inputs[2] = {guard, guard};
        float* outputs[2] = {guard, guard};
        p.record()->processReplacing(p.record(), inputs, outputs, frames);
        p.record()->process(p.record(), inputs, outputs, frames);
        EXPECT_EQ(guard[0], 7.0f);
        EXPECT_EQ(guard[1], 7.0f);
    }
    // After all those calls the output must still match a fresh host with the same settings.
    EXPECT_TRUE(p.replaced(in) == fresh.replaced(in)) << "state changed";
}

TEST(Processing, ZeroGain) {
    const Stereo in = noise(1024, 26);
    const Stereo existing = noise(1024, 27, 0.5f);
    ClassicHost p;
    apply(p, settings[3]);
    // Gain 0 must give exact zeros when replacing and leave the existing buffer bitwise intact
    // when accumulating.
    p.set(gainParam, 0.0f);
    const Stereo replaced = p.replaced(in);
    for (size_t i = 0; i < in.frames(); ++i) {
        ASSERT_EQ(replaced.left[i], 0.0f);
        ASSERT_EQ(replaced.right[i], 0.0f);
    }
    Stereo out = existing;
    p.accumulate(in, out);
    EXPECT_TRUE(out == existing);
}

// The filter starts again from silence; the fuzz peaks gathered before stay.
TEST(Processing, SuspendAndResumeResetTheFilterOnly) {
    const Stereo loud = noise(2048, 28, 0.9f);
    const Stereo quiet = noise(2048, 29, 0.05f);
    const Stereo silence(40000, 0.0f);
    // Per the settings table, 0.3 selects fuzz atan and 0.6 selects fuzz exp, the two stages with
    // peak state.
    for (float disto : {0.3f, 0.6f}) {
        for (intptr_t mains : {intptr_t{0}, intptr_t{1}}) {
            // reset is suspended or resumed, drained gets silence, untouched gets nothing more,
            // and fresh never heard the loud block.
            ClassicHost reset, drained, untouched, fresh;
            for (ClassicHost* p : {&reset, &drained, &untouched, &fresh}) {
                apply(*p, settings[2]);
                p->set(distoTypeParam, disto);
            }
            for (ClassicHost* p : {&reset, &drained, &untouched})
                p->replaced(loud);
            reset.dispatch(effMainsChanged, 0, mains);
            // Silence empties the filter exactly (outputs flush to +0) and
            // leaves the peaks as they are.
            drained.replaced(silence);

            const Stereo afterReset = reset.replaced(quiet);
            // The reset host must match the drained one, differ from untouched (so the filter
            // state was cleared) and differ from fresh (so the peaks were kept).
            EXPECT_TRUE(afterReset == drained.replaced(quiet)) << disto << " mains " << mains;
            EXPECT_FALSE(afterReset == untouched.replaced(quiet)) << "filter not reset";
            EXPECT_FALSE(afterReset == fresh.replaced(quiet)) << "fuzz peaks lost";
        }
    }
}

TEST(Processing, ParameterChangeTakesEffectOnTheNextFrame) {
    const Stereo in = noise(64, 30);
    ClassicHost unity, p;
    apply(unity, settings[0]);
    apply(p, settings[0]);
    unity.set(gainParam, 0.5f);
    p.set(gainParam, 0.5f);
    const Stereo expected = unity.replaced(in);

    // Splits 64 frames into two 32-frame blocks. Gain drops from 0.5 to 0.25 between them, so the
    // second block must be exactly half of the unity output.
    Stereo first(32), second(32);
    Stereo inFirst(32), inSecond(32);
    for (size_t i = 0; i < 32; ++i) {
        inFirst.left[i] = in.left[i], inFirst.right[i] = in.right[i];
        inSecond.left[i] = in.left[32 + i], inSecond.right[i] = in.right[32 + i];
    }
    p.replace(inFirst, first);
    p.set(gainParam, 0.25f);
    p.replace(inSecond, second);
    for (size_t i = 0; i < 32; ++i) {
        ASSERT_EQ(first.left[i], expected.left[i]);
        ASSERT_EQ(second.left[i], expected.left[32 + i] * 0.5f) << "frame " << 32 + i;
        ASSERT_EQ(second.right[i], expected.right[32 + i] * 0.5f) << "frame " << 32 + i;
    }
}

// The classic effect designs its filter for 44100 Hz whatever rate the
// host announces, before or after resuming.
TEST(Processing, TheHostsSampleRateLeavesTheSoundAsAt44100) {
    const Stereo in = noise(512, 31);
    for (const Setting& s : settings) {
        ClassicHost plain;
        apply(plain, s);
        const Stereo expected = plain.replaced(in);
        for (float rate : {8000.0f, 22050.0f, 48000.0f, 96000.0f, 192000.0f}) {
            ClassicHost p;
            // Announces the rate while suspended, then again after resuming and applying the
            // settings, to cover both orders.
            p.dispatch(effMainsChanged, 0, 0);
            p.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
            p.dispatch(effMainsChanged, 0, 1);
            apply(p, s);
            p.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
            EXPECT_TRUE(p.replaced(in) == expected) << "rate " << rate;
        }
    }
}

}  // namespace
