#pragma once
// BiquadFilter frame by frame, both channels side by side in a one-frame
// pack Q, its state held for the length of one processing call.
// Templates only: AudioPathAvx2.cpp compiles them for its own target.
#include <atomic>
#include <cstdint>

#include "BiquadFilter.h"
#include "PackedMath.h"

template <class Q>
class BiquadFilter::Lanes {
public:
    using Pack = Q;
    using D = typename Q::D;

    explicit Lanes(BiquadFilter& f) : filter(f) { load(); }
    ~Lanes() { save(); }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    // Filters one frame, left and right, and returns the flushed outputs.
    // Requests (new coefficients, reset) are honoured before every frame.
    // The state stays in registers where the caller is inlined whole.
    D step(const float* inLeft, const float* inRight)
    {
        if (filter.requests.load(std::memory_order_relaxed) != 0u) {
            save();
            filter.takeRequests();
            load();
        }
        const D x = Q::loadInput(inLeft, inRight);
        // Every product is of two floats, exact in double, so a fused step
        // rounds the same as the written one. The recurrence runs through
        // a1 y1 and a2 y2; a2 y2 is ready a frame early.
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
        return y;
    }

private:
    void load()
    {
        b0 = Q::broadcast(filter.b0);
        b1 = Q::broadcast(filter.b1);
        b2 = Q::broadcast(filter.b2);
        a1 = Q::broadcast(filter.a1);
        a2 = Q::broadcast(filter.a2);
        x1 = Q::pairOf(filter.inputHistoryLeft[0], filter.inputHistoryRight[0]);
        x2 = Q::pairOf(filter.inputHistoryLeft[1], filter.inputHistoryRight[1]);
        y1 = Q::pairOf(filter.outputHistoryLeft[0], filter.outputHistoryRight[0]);
        y2 = Q::pairOf(filter.outputHistoryLeft[1], filter.outputHistoryRight[1]);
    }
    void save()
    {
        filter.inputHistoryLeft[0] = Q::lane(x1, 0);
        filter.inputHistoryRight[0] = Q::lane(x1, 1);
        filter.inputHistoryLeft[1] = Q::lane(x2, 0);
        filter.inputHistoryRight[1] = Q::lane(x2, 1);
        filter.outputHistoryLeft[0] = Q::lane(y1, 0);
        filter.outputHistoryRight[0] = Q::lane(y1, 1);
        filter.outputHistoryLeft[1] = Q::lane(y2, 0);
        filter.outputHistoryRight[1] = Q::lane(y2, 1);
    }

    BiquadFilter& filter;
    const bool nearest = packs::roundsToNearest();
    D b0, b1, b2, a1, a2;
    D x1, x2, y1, y2;
};
