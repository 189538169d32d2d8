/*
 * Gives one reference per stage of the chain: a two-channel biquad whose coefficients design()
 * sets from frequency, Q, sample rate and type, two memoryless shapers whose shape setThreshold()
 * sets, and two fuzz stages that follow per-channel peaks through FuzzChannel. Each stage's
 * processPair() writes outLeft and outRight, which callers read afterwards. design() or
 * setThreshold() must run before processing, because the coefficient fields start at zero. Every
 * stored result passes through one float rounding, and most pass through flush().
 */
#pragma once
// Plain, literal versions of the filter and the four distortion stages:
// float fields, double arithmetic between stores, one rounding per store,
// no atomics, no caching. The real modules must match them bit for bit.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace reference {

// Zeroes any value whose exponent bits are all zero, that is subnormals and negative zero. For
// example, 1e-40f becomes 0 while 1e-30f is kept.
inline float flush(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, 4);
    return (bits & 0x7F800000u) == 0u ? 0.0f : x;
}

struct Biquad {
    float a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;
    float twoPi = 6.28318548f;
    float xl[2] = {0, 0}, xr[2] = {0, 0}, yl[2] = {0, 0}, yr[2] = {0, 0};

    void design(float f, float q, float fs, int type) {
        // Example: f = fs / 4 and q = 0.5 give w near a quarter turn, so c is near 0, s is near 1,
        // alpha is near 1 and a0 is near 2. Type 1 then ends at about b = 0.25, 0.5, 0.25 with a1
        // and a2 near 0.
        float w = (float)((double)f * (double)twoPi / (double)fs);
        float c = (float)std::cos((double)w);
        float s = (float)std::sin((double)w);
        float alpha = (float)((double)s / (2.0 * (double)q));
        float a0 = (float)(1.0 + (double)alpha);
        a1 = (float)(-2.0 * (double)c);
        a2 = (float)(1.0 - (double)alpha);
        // Types 1, 2 and 3 pick the three shapes written out here. Any other value gets the b0 =
        // 1, b1 = -2c, b2 = 1 form.
        if (type == 1) {
            float t = (float)(1.0 - (double)c);
            b0 = (float)((double)t * 0.5);
            b1 = t;
            b2 = b0;
        } else if (type == 2) {
            float t = (float)(-(1.0 + (double)c));
            b0 = (float)((double)t * -0.5);
            b1 = t;
            b2 = b0;
        } else if (type == 3) {
            b0 = alpha;
            b1 = 0.0f;
            b2 = -alpha;
        } else {
            b0 = 1.0f;
            b1 = (float)(-2.0 * (double)c);
            b2 = 1.0f;
        }
        // All five coefficients are scaled by one rounded reciprocal of a0, so a0 itself is never
        // stored.
        float r = (float)(1.0 / (double)a0);
        b0 = (float)((double)b0 * (double)r);
        b1 = (float)((double)b1 * (double)r);
        b2 = (float)((double)b2 * (double)r);
        a1 = (float)((double)a1 * (double)r);
        a2 = (float)((double)a2 * (double)r);
    }

    void reset() { xl[0] = xl[1] = xr[0] = xr[1] = yl[0] = yl[1] = yr[0] = yr[1] = 0.0f; }

    float processSample(int channel, float x) {
        float* xh = channel == 0 ? xl : xr;
        float* yh = channel == 0 ? yl : yr;
        // The additions must keep this order, because double addition is not associative and the
        // modules are compared bit for bit. Channel 0 is left, and any other value is right.
        double sum = (double)b2 * (double)xh[1];
        sum = sum + (double)b0 * (double)x;
        sum = sum + (double)b1 * (double)xh[0];
        sum = sum - (double)a1 * (double)yh[0];
        sum = sum - (double)a2 * (double)yh[1];
        // y is flushed before it enters the feedback history, so subnormals never circulate.
        float y = flush((float)sum);
        xh[1] = xh[0];
        xh[0] = x;
        yh[1] = yh[0];
        yh[0] = y;
        return y;
    }
};

// The threshold as the product limits it: [0, 1].
struct Soft {
    float outLeft = 0, outRight = 0, curve = 0, curvePlusOne = 1;

    void setThreshold(float t) {
        // NaN and negatives become 0, giving curve 0 and curvePlusOne 1, so one() passes x through
        // unchanged.
        if (std::isnan(t) || t < 0.0f)
            t = 0.0f;
        if (t > 1.0f)
            t = 1.0f;
        float k = (float)((double)t * (double)0.95f);
        curve = (float)(2.0 * (double)k / (1.0 - (double)k));
        curvePlusOne = (float)((double)curve + 1.0);
    }
    float one(float x) const {
        // Since x(curve + 1)/(|x| curve + 1) with t = 1 gives k = 0.95 and curve about 38, x = ±1
        // maps to about ±1 and larger inputs approach ±(curve + 1)/curve.
        return flush((float)((double)x * (double)curvePlusOne / (std::fabs((double)x) * (double)curve + 1.0)));
    }
    void processPair(float l, float r) {
        outLeft = one(l);
        outRight = one(r);
    }
};

struct Anarchik {
    float outLeft = 0, outRight = 0, clipLevel = 0, sineScale = 0;

    void setThreshold(float t) {
        // t is nudged by 0.008 off 0, 0.5 and 1 before the sine's reciprocal is taken.
        if (t <= 0.0f)
            t = (float)((double)t + (double)0.008f);
        if (t == 0.0f)
            t = 0.008f;  // -0.008 would land on the sine's zero
        if (t == 0.5f)
            t = (float)((double)t + (double)0.008f);
        if (t >= 1.0f)
            t = (float)((double)t - (double)0.008f);
        float e = (float)(2.0 * (double)t);
        float f = (float)((double)e * (double)3.14159274f);
        float g = (float)(1.0 / std::sin((double)f));
        sineScale = (float)((double)g * (double)f);
        clipLevel = (float)(1.0 / (double)e);
    }
    // Only inputs above clipLevel = 1/(2t) are pinned to 1. Everything else, including all
    // negative inputs, goes through the sine.
    float one(float x) const { return x > clipLevel ? 1.0f : (float)std::sin((double)x * (double)sineScale); }
    void processPair(float l, float r) {
        outLeft = one(l);
        outRight = one(r);
    }
};

struct FuzzChannel {
    // Both reciprocals start at 0, so finish() returns 0 until a shaped value exceeds shapedPeak.
    float inPeak = 1e-4f, shapedPeak = 1e-4f, normPeak = 1e-4f, shapedRecip = 0, normRecip = 0;

    float finish(float s) {
        // Peaks only grow, and each reciprocal is recomputed only when its peak is raised.
        // Example: inPeak 0.8 and a first s of 0.5 give shapedRecip 2, n = 2 × 0.8 × 0.5 = 0.8,
        // normRecip 1.25 and a result of about 0.8.
        if (s > shapedPeak) {
            shapedPeak = s;
            shapedRecip = (float)(1.0 / (double)s);
        }
        float n = (float)((double)shapedRecip * (double)inPeak * (double)s);
        if (n > normPeak) {
            normPeak = n;
            normRecip = (float)(1.0 / (double)n);
        }
        return flush((float)((double)normRecip * (double)inPeak * (double)n));
    }
};

// A zero or NaN drive falls back to the same 1e-4 floor that the channel peaks start at.
inline float fuzzDrive(float drive) { return (drive == 0.0f || std::isnan(drive)) ? 1e-4f : drive; }

struct AtanFuzz {
    float outLeft = 0, outRight = 0;
    FuzzChannel left, right;
    float quarterPi = 0.785398163f, threeQuarterPi = 2.35619449f;

    float one(FuzzChannel& ch, float x, float drive) {
        // inPeak follows only the largest signed input, so negative inputs never raise it above
        // its 1e-4 start.
        if (x > ch.inPeak)
            ch.inPeak = x;
        float p = ch.inPeak;
        float a = (float)((double)x * (double)drive);
        // The added 1e-10 keeps y above zero when a is 0. Then q = (p − y)/(p + y), so y = p gives
        // angle quarterPi, y far above p tends to twice that, and y near 0 tends to 0; the sign of
        // a is restored afterwards.
        float y = (float)(std::fabs((double)a) + 1e-10);
        float angle;
        if (p >= 0.0f) {
            float r = (float)(1.0 / ((double)y + (double)p));
            float q = (float)(((double)p - (double)y) * (double)r);
            angle = (float)((1.0 - (double)q) * (double)quarterPi);
        } else {
            float r = (float)(1.0 / ((double)y - (double)p));
            float q = (float)(((double)y + (double)p) * (double)r);
            angle = (float)((double)threeQuarterPi - (double)q * (double)quarterPi);
        }
        float s = a < 0.0f ? -angle : angle;
        return ch.finish(s);
    }
    void processPair(float l, float r, float drive) {
        drive = fuzzDrive(drive);
        outLeft = one(left, l, drive);
        outRight = one(right, r, drive);
    }
};

struct ExpFuzz {
    float outLeft = 0, outRight = 0;
    FuzzChannel left, right;

    float one(FuzzChannel& ch, float x, float drive) {
        if (x > ch.inPeak)
            ch.inPeak = x;
        float v = (float)((double)x * (double)drive / (double)ch.inPeak);
        // For v ≥ 0, s = exp(−v) − 1, for example v = 1 gives about −0.632. For v < 0, s = 1 −
        // exp(v), which is positive.
        double sigma = v < 0.0f ? 1.0 : -1.0;
        float s = (float)((1.0 - std::exp(sigma * (double)v)) * sigma);
        return ch.finish(s);
    }
    void processPair(float l, float r, float drive) {
        drive = fuzzDrive(drive);
        outLeft = one(left, l, drive);
        outRight = one(right, r, drive);
    }
};

}  // namespace reference
