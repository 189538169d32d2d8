/*
 * Designs the filter's coefficients and hands them to the audio side. compute works out one
 * normalised set; design publishes it through the snapshot cell and raises a request bit, and
 * reset raises another bit. takeRequests clears both bits in one exchange, zeroes the histories if
 * asked, and adopts any published set. coefficients() adopts the same way and reports the active
 * set.
 */
#include "BiquadFilter.h"

#include <cmath>

BiquadFilter::BiquadFilter() = default;

BiquadFilter::~BiquadFilter() = default;

BiquadFilter::Coefficients BiquadFilter::compute(float f, float q, float fs, FilterType type) {
    // Example: f = 1000, fs = 48000, q = 0.7071 gives w ≈ 0.1309, c ≈ 0.99144, s ≈ 0.13053, alpha
    // ≈ 0.0923.
    const float w = static_cast<float>(static_cast<double>(f) * static_cast<double>(twoPi) / static_cast<double>(fs));
    const float c = static_cast<float>(std::cos(static_cast<double>(w)));
    const float s = static_cast<float>(std::sin(static_cast<double>(w)));
    const float alpha = static_cast<float>(static_cast<double>(s) / (2.0 * static_cast<double>(q)));
    const float a0 = static_cast<float>(1.0 + static_cast<double>(alpha));
    const float a1 = static_cast<float>(-2.0 * static_cast<double>(c));
    const float a2 = static_cast<float>(1.0 - static_cast<double>(alpha));

    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    switch (type) {
    case FilterType::lowPass: {
        const float t = static_cast<float>(1.0 - static_cast<double>(c));
        b0 = static_cast<float>(static_cast<double>(t) * 0.5);
        b1 = t;
        b2 = b0;
        break;
    }
    case FilterType::highPass: {
        // t is -(1 + c), so b0 = b2 = (1 + c)/2 and b1 = -(1 + c).
        const float t = static_cast<float>(-(1.0 + static_cast<double>(c)));
        b0 = static_cast<float>(static_cast<double>(t) * -0.5);
        b1 = t;
        b2 = b0;
        break;
    }
    case FilterType::bandPass:
        b0 = alpha;
        b1 = 0.0f;
        b2 = -alpha;
        break;
    case FilterType::notch:
        b0 = 1.0f;
        b1 = a1;
        b2 = 1.0f;
        break;
    }

    // Each coefficient is scaled by a0's reciprocal, itself rounded to float first; a0 thus
    // becomes 1 and is not stored.
    const double r = static_cast<float>(1.0 / static_cast<double>(a0));
    Coefficients out;
    out.b0 = static_cast<float>(static_cast<double>(b0) * r);
    out.b1 = static_cast<float>(static_cast<double>(b1) * r);
    out.b2 = static_cast<float>(static_cast<double>(b2) * r);
    out.a1 = static_cast<float>(static_cast<double>(a1) * r);
    out.a2 = static_cast<float>(static_cast<double>(a2) * r);
    return out;
}

void BiquadFilter::design(float f, float q, float fs, FilterType type) {
    published.publish(compute(f, q, fs, type));
    // The set goes into the cell before the bit is raised, so a takeRequests that sees the bit
    // finds the set or an already emptied cell.
    requests.fetch_or(newCoefficients, std::memory_order_release);
}

void BiquadFilter::reset() { requests.fetch_or(resetHistories, std::memory_order_release); }

void BiquadFilter::adopt(const Coefficients& c) {
    a1 = c.a1;
    a2 = c.a2;
    b0 = c.b0;
    b1 = c.b1;
    b2 = c.b2;
}

void BiquadFilter::takeRequests() {
    // One exchange reads and clears both bits, so a request raised after it stays for the next
    // call instead of being lost.
    const std::uint32_t r = requests.exchange(0u, std::memory_order_acquire);
    if ((r & resetHistories) != 0u) {
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < 2; ++c)
                inputHistory[k][c] = outputHistory[k][c] = 0.0;
    }
    // The flag may have been raised for a set that coefficients() already
    // took; an empty cell is fine.
    Coefficients c;
    if (published.take(c))
        adopt(c);
}

BiquadFilter::Coefficients BiquadFilter::coefficients() {
    Coefficients c;
    if (published.take(c))
        adopt(c);
    return Coefficients{static_cast<float>(a1), static_cast<float>(a2), static_cast<float>(b0), static_cast<float>(b1),
                        static_cast<float>(b2)};
}
