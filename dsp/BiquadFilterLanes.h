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
    D step(const float* inLeft, const float* inRight) {
        if (filter.requests.load(std::memory_order_relaxed) != 0u) {
            save();
            filter.takeRequests();
            load();
        }
        const D x = Q::loadInput(inLeft, inRight);
        // Every product is of two floats, exact in double, so a fused step
        // rounds the same as the written one.
        D sum = Q::mul(b2, x2);
        sum = Q::mulAddExact(b0, x, sum);
        sum = Q::mulAddExact(b1, x1, sum);
        const D a2y2 = Q::mul(a2, y2);
        D y;
        if constexpr (Q::fastRounding) {
            // The recurrence runs through y1. On it: one step and the
            // integer rounding, with a2 y2 taken off a frame early; that
            // rounds the double once where the written order rounds twice.
            // Beside it, off the chain: the written order, rounded by the
            // conversion. Where the two floats differ (a rare rounding
            // boundary; a tiny, huge or NaN result; another rounding mode)
            // the branch, predicted not taken, takes the written one.
            y = Q::roundFast(Q::mulSubExact(a1, y1, Q::sub(sum, a2y2)));
            const D written = Q::sub(Q::mulSubExact(a1, y1, sum), a2y2);
            const D agree = Q::eq(Q::roundToFloat(written), y);
            const D normal = Q::ge(Q::absolute(y), Q::broadcast(0x1p-126));
            if (__builtin_expect(!Q::all(Q::bitAnd(agree, normal)), 0))
                y = exact(x);
        } else {
            y = exact(x);
        }
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    // The written order, one rounding per operation, then the flush. NaN
    // operands propagate as there.
    D exact(D x) const {
        D sum = Q::mul(b2, x2);
        sum = Q::add(sum, Q::mul(b0, x));
        sum = Q::add(sum, Q::mul(b1, x1));
        sum = Q::sub(sum, Q::mul(a1, y1));
        sum = Q::sub(sum, Q::mul(a2, y2));
        // The rounding mode is read only here, off the usual path: reading it
        // on every call cost short blocks a few percent.
        if (Q::fastRounding && packs::roundsToNearest() && Q::fastRoundable(sum))
            return Q::roundFast(sum);
        return Q::roundToFlushedFloat(sum);
    }

    void load() {
        b0 = Q::broadcast(filter.b0);
        b1 = Q::broadcast(filter.b1);
        b2 = Q::broadcast(filter.b2);
        a1 = Q::broadcast(filter.a1);
        a2 = Q::broadcast(filter.a2);
        x1 = Q::loadFrames(filter.inputHistory[0], 1);
        x2 = Q::loadFrames(filter.inputHistory[1], 1);
        y1 = Q::loadFrames(filter.outputHistory[0], 1);
        y2 = Q::loadFrames(filter.outputHistory[1], 1);
    }
    void save() {
        Q::storeFrame(filter.inputHistory[0], x1);
        Q::storeFrame(filter.inputHistory[1], x2);
        Q::storeFrame(filter.outputHistory[0], y1);
        Q::storeFrame(filter.outputHistory[1], y2);
    }

    BiquadFilter& filter;
    D b0, b1, b2, a1, a2;
    D x1, x2, y1, y2;
};
