#include "AnarchikStage.h"

#include <cfloat>
#include <cmath>

AnarchikStage::AnarchikStage() {
    const Constants c = compute(0.0f);
    clipLevel = c.clipLevel;
    sineScale = c.sineScale;
}

AnarchikStage::Constants AnarchikStage::compute(float t) {
    // Nudge t off 0, 0.5 and 1, where sin(2 pi t) is zero.
    const double step = 0.008f;
    if (t <= 0.0f)
        t = static_cast<float>(static_cast<double>(t) + step);
    // A threshold of exactly -0.008 lands on 0 again, and a subnormal one
    // is not nudged at all; either gives an infinite reciprocal and a NaN
    // output, so both are taken as threshold 0.
    if (std::fabs(t) < FLT_MIN)
        t = static_cast<float>(step);
    if (t == 0.5f)
        t = static_cast<float>(static_cast<double>(t) + step);
    if (t >= 1.0f)
        t = static_cast<float>(static_cast<double>(t) - step);
    const float e = static_cast<float>(2.0 * static_cast<double>(t));
    const float f = static_cast<float>(static_cast<double>(e) * static_cast<double>(3.14159274f));
    const float g = static_cast<float>(1.0 / std::sin(static_cast<double>(f)));
    Constants c;
    c.sineScale = static_cast<float>(static_cast<double>(g) * static_cast<double>(f));
    c.clipLevel = static_cast<float>(1.0 / static_cast<double>(e));
    return c;
}

void AnarchikStage::setThreshold(float t) { published.publish(compute(t)); }

AnarchikStage::Constants AnarchikStage::constants() {
    adoptPublished();
    return Constants{clipLevel, sineScale};
}
