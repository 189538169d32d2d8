#pragma once
// BiquadFilter over a stretch of frames, both channels side by side in a
// one-frame pack Q. The recurrence is the only serial chain of the audio
// path, so this loop does nothing else: the stage shapes the stretch after.
// Templates only: AudioPathAvx2.cpp compiles them for its own target.
#include <atomic>
#include <cstdint>

#include "BiquadFilter.h"
#include "PackedMath.h"

template <class Q>
class BiquadFilter::Lanes {
public:
    using D = typename Q::D;

    explicit Lanes(BiquadFilter& f) : filter(f) { load(); }
    ~Lanes() { save(); }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    // Filters `count` frames into out (left, right per frame). Requests
    // (new coefficients, reset) are honoured before every frame.
    void run(const float* inLeft, const float* inRight, int32_t count, double* out)
    {
        // Locals, so that the stores to `out` cannot be taken to touch them.
        D b0 = cb0, b1 = cb1, b2 = cb2, a1 = ca1, a2 = ca2;
        D x1 = hx1, x2 = hx2, y1 = hy1, y2 = hy2;
        const bool nearest = Q::fastRounding && packs::roundsToNearest();
        for (int32_t k = 0; k < count; ++k) {
            if (filter.requests.load(std::memory_order_relaxed) != 0u) {
                hx1 = x1, hx2 = x2, hy1 = y1, hy2 = y2;
                save();
                filter.takeRequests();
                load();
                b0 = cb0, b1 = cb1, b2 = cb2, a1 = ca1, a2 = ca2;
                x1 = hx1, x2 = hx2, y1 = hy1, y2 = hy2;
            }
            const D x = Q::loadInput(inLeft + k, inRight + k);
            // Every product is of two floats, exact in double, so a fused
            // step rounds the same as the written one. The recurrence runs
            // through a1 y1 and a2 y2; a2 y2 is ready a frame early.
            D sum = Q::mul(b2, x2);
            sum = Q::mulAddExact(b0, x, sum);
            sum = Q::mulAddExact(b1, x1, sum);
            sum = Q::mulSubExact(a1, y1, sum);
            sum = Q::sub(sum, Q::mul(a2, y2));
            D y;
            if (Q::fastRounding && nearest && Q::fastRoundable(sum)) {
                // Normal results: nothing to flush.
                y = Q::roundFast(sum);
            } else {
                // Again in the written order: NaN operands propagate as there.
                sum = Q::mul(b2, x2);
                sum = Q::add(sum, Q::mul(b0, x));
                sum = Q::add(sum, Q::mul(b1, x1));
                sum = Q::sub(sum, Q::mul(a1, y1));
                sum = Q::sub(sum, Q::mul(a2, y2));
                y = packs::flushTiny<Q>(Q::roundToFloat(sum));
            }
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            Q::storeFrame(out + 2 * k, y);
        }
        hx1 = x1, hx2 = x2, hy1 = y1, hy2 = y2;
    }

private:
    void load()
    {
        cb0 = Q::broadcast(filter.b0);
        cb1 = Q::broadcast(filter.b1);
        cb2 = Q::broadcast(filter.b2);
        ca1 = Q::broadcast(filter.a1);
        ca2 = Q::broadcast(filter.a2);
        hx1 = Q::pairOf(filter.inputHistoryLeft[0], filter.inputHistoryRight[0]);
        hx2 = Q::pairOf(filter.inputHistoryLeft[1], filter.inputHistoryRight[1]);
        hy1 = Q::pairOf(filter.outputHistoryLeft[0], filter.outputHistoryRight[0]);
        hy2 = Q::pairOf(filter.outputHistoryLeft[1], filter.outputHistoryRight[1]);
    }
    void save()
    {
        filter.inputHistoryLeft[0] = Q::lane(hx1, 0);
        filter.inputHistoryRight[0] = Q::lane(hx1, 1);
        filter.inputHistoryLeft[1] = Q::lane(hx2, 0);
        filter.inputHistoryRight[1] = Q::lane(hx2, 1);
        filter.outputHistoryLeft[0] = Q::lane(hy1, 0);
        filter.outputHistoryRight[0] = Q::lane(hy1, 1);
        filter.outputHistoryLeft[1] = Q::lane(hy2, 0);
        filter.outputHistoryRight[1] = Q::lane(hy2, 1);
    }

    BiquadFilter& filter;
    D cb0, cb1, cb2, ca1, ca2;
    D hx1, hx2, hy1, hy2;
};
