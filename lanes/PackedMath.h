#pragma once
// sin and exp for every lane of a pack at once, for callers that round the
// result to float. A packed polynomial gives the value to about 2^-50; it
// is used only where every value within a generous bound of it (one that
// covers the library's own error too) rounds to the same float, so the
// float is the one the C library's result rounds to. Anything else (large
// arguments, NaN, a value close to a rounding boundary, a rounding mode
// other than to nearest, a pack without packed math) takes the library's
// function, so the bits never change.
//
// Templates only: AudioPathAvx2.cpp compiles them for its own target.
#include <cmath>

#include "LanePacks.h"

namespace packs {

// Every lane of p rounds to the same float as anything within `bound`.
template <class P>
bool roundingSettled(typename P::D p, typename P::D bound) {
    return P::sameFloats(P::sub(p, bound), P::add(p, bound));
}

// A double whose rounding to float equals that of std::sin(a), per lane.
// `skip` lanes (all ones) are not needed by the caller and never force the
// library path.
template <class P>
typename P::D sineForFloat(typename P::D a, typename P::D skip, bool nearest) {
    using D = typename P::D;
    if constexpr (P::packedMath) {
        const D inRange = P::bitOr(P::le(P::absolute(a), P::broadcast(0x1p19)), skip);
        if (nearest && P::all(inRange)) {
            // Cody-Waite reduction by pi in three parts, exact products for
            // |n| < 2^19 (the first two parts have 33 significant bits):
            // sin a = (-1)^n sin r, |r| <= pi/2.
            const D shifter = P::broadcast(0x1.8p52);
            const D t = P::add(P::mul(a, P::broadcast(0.318309886183790671538)), shifter);
            const D n = P::sub(t, shifter);
            D r = P::sub(a, P::mul(n, P::broadcast(2 * 1.57079632673412561417e+00)));
            r = P::sub(r, P::mul(n, P::broadcast(2 * 6.07710050630396597660e-11)));
            r = P::sub(r, P::mul(n, P::broadcast(2 * 2.02226624879595063154e-21)));
            // Taylor to r^23 (truncation below 2^-66), in Estrin's order; the
            // evaluation's rounding, fused or not, stays far inside the bound.
            const D z = P::mul(r, r);
            const D z2 = P::mul(z, z);
            const D z4 = P::mul(z2, z2);
            const auto term = [z](double c0, double c1) { return P::mulAdd(P::broadcast(c1), z, P::broadcast(c0)); };
            const D q01 = term(-1.0 / 6, 1.0 / 120);
            const D q23 = term(-1.0 / 5040, 1.0 / 362880);
            const D q45 = term(-1.0 / 39916800, 1.0 / 6227020800);
            const D q67 = term(-1.0 / 1307674368000, 1.0 / 355687428096000);
            const D q89 = term(-1.0 / 121645100408832000, 1.0 / 51090942171709440000.0);
            const D q03 = P::mulAdd(q23, z2, q01);
            const D q47 = P::mulAdd(q67, z2, q45);
            const D q810 = P::mulAdd(P::broadcast(-1.0 / 25852016738884976640000.0), z2, q89);
            const D q = P::mulAdd(P::mulAdd(q810, z4, q47), z4, q03);
            const D s = P::mulAdd(P::mul(z, r), q, r);
            // sin(+-0) is +-0, exactly, in the library too; silence stays fast.
            const D zero = P::eq(a, P::zero());
            const D p = P::select(zero, a, P::bitXor(s, P::oddFlip(t)));
            // Reduction error below 2^-66 absolute for |n| < 2^19; the
            // polynomial's evaluation below 2^-48 relative (its terms sum to
            // at most sinh(pi/2) < 2.3 times the result), the library's below
            // 2^-52.
            const D exact = P::bitOr(skip, zero);
            D error = P::add(P::mul(P::absolute(p), P::broadcast(0x1p-46)), P::broadcast(0x1p-64));
#ifdef _WIN32
            // The Windows runtime's sin is the x87 unit's, which reduces by a
            // pi of 66 bits: off by up to about |a| 2^-69 absolute, far more
            // than its relative error where the result is tiny (a near k pi).
            error = P::mulAdd(P::absolute(a), P::broadcast(0x1p-62), error);
#endif
            const D bound = P::clearWhere(exact, error);
            if (roundingSettled<P>(P::select(skip, P::broadcast(1.0), p), bound))
                return p;
        }
    }
    return P::map(a, [](double v) { return std::sin(v); });
}

// float((1 - std::exp(sigma * v)) * sigma) per lane, widened, for
// sigma = +1 where v < 0 and -1 elsewhere (the exponent is then -|v|).
template <class P>
typename P::D signedOneMinusExp(typename P::D v, typename P::D sigma, bool nearest) {
    using D = typename P::D;
    if constexpr (P::packedMath) {
        // -|v| at once instead of a multiplication after sigma is known.
        const D e = P::bitOr(v, P::broadcast(-0.0));
        if (nearest && P::all(P::ge(e, P::broadcast(-700.0)))) {
            // e = k ln2 + r, |r| <= ln2 / 2; the high part of ln2 has
            // trailing zeros so k * ln2hi is exact.
            const D shifter = P::broadcast(0x1.8p52);
            const D t = P::add(P::mul(e, P::broadcast(1.44269504088896338700e+00)), shifter);
            const D k = P::sub(t, shifter);
            D r = P::sub(e, P::mul(k, P::broadcast(6.93147180369123816490e-01)));
            r = P::sub(r, P::mul(k, P::broadcast(1.90821492927058770002e-10)));
            // Taylor to r^12 (truncation below 2^-52 relative), in Estrin's
            // order: short chains, so that frames overlap.
            const auto term = [r](double c0, double c1) { return P::mulAdd(P::broadcast(c1), r, P::broadcast(c0)); };
            const D r2 = P::mul(r, r);
            const D r4 = P::mul(r2, r2);
            const D r8 = P::mul(r4, r4);
            const D p01 = P::add(P::broadcast(1.0), r);
            const D p23 = term(1.0 / 2, 1.0 / 6);
            const D p45 = term(1.0 / 24, 1.0 / 120);
            const D p67 = term(1.0 / 720, 1.0 / 5040);
            const D p89 = term(1.0 / 40320, 1.0 / 362880);
            const D p1011 = term(1.0 / 3628800, 1.0 / 39916800);
            const D p03 = P::mulAdd(p23, r2, p01);
            const D p47 = P::mulAdd(p67, r2, p45);
            const D p811 = P::mulAdd(p1011, r2, p89);
            const D p07 = P::mulAdd(p47, r4, p03);
            const D p812 = P::mulAdd(P::broadcast(1.0 / 479001600), r4, p811);
            const D p = P::mulAdd(p812, r8, p07);
            // 2^k from the shifted integer: k >= -1010 keeps it normal.
            const D expValue = P::mul(p, P::powerOfTwo(t, shifter));
            const D d = P::sub(P::broadcast(1.0), expValue);
            // exp(0) is exactly 1 in the library too: silence stays exact.
            const D exact = P::eq(e, P::zero());
            const D bound = P::clearWhere(
                exact, P::add(P::mul(expValue, P::broadcast(0x1p-45)), P::mul(P::absolute(d), P::broadcast(0x1p-50))));
            // Rounding to nearest is symmetric, so sigma may come after it.
            if (roundingSettled<P>(d, bound))
                return P::mul(P::roundToFloat(d), sigma);
        }
    }
    // Lane by lane as ExpFuzzStage shapes: NaN comes through the
    // multiplications as it is.
    return P::map2(v, sigma, [](double x, double s) {
        if (x != x)
            return static_cast<double>(static_cast<float>(x));
        return static_cast<double>(static_cast<float>((1.0 - std::exp(s * x)) * s));
    });
}

}  // namespace packs
