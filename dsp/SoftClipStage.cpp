/*
 * Derives the soft clip's two constants from a threshold and hands them, always as one pair,
 * through the snapshot cell to the reader side, which adopts them before the next sample.
 */
#include "SoftClipStage.h"

SoftClipStage::SoftClipStage() {
    const Constants c = compute(0.0f);
    curve = c.curve;
    curvePlusOne = c.curvePlusOne;
}

SoftClipStage::Constants SoftClipStage::compute(float t) {
    // Above 1/0.95 the curve would get a pole; NaN would poison every sample.
    if (!(t >= 0.0f))
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    const float k = static_cast<float>(static_cast<double>(t) * static_cast<double>(0.95f));
    Constants c;
    // For example, t = 1 gives k = 0.95 and curve = 1.9 / 0.05 = 38; t = 0 gives curve 0, so the
    // output equals the input.
    c.curve = static_cast<float>(2.0 * static_cast<double>(k) / (1.0 - static_cast<double>(k)));
    c.curvePlusOne = static_cast<float>(static_cast<double>(c.curve) + 1.0);
    return c;
}

void SoftClipStage::setThreshold(float t) { published.publish(compute(t)); }

SoftClipStage::Constants SoftClipStage::constants() {
    adoptPublished();
    return Constants{curve, curvePlusOne};
}
