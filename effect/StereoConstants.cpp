// The lane constants, out of line so that the compiler cannot rebuild them
// at each use (see StereoLanes.h).
#include "StereoLanes.h"

#if VEVARA_STEREO_LANES
namespace stereo {
namespace c {
// Each pair repeats its value in both lanes, so one packed operation applies it to left and right
// alike. 0x1.8p52 is 1.5 times 2^52: adding it to a double of magnitude below 2^51 leaves no
// fraction bits, so the sum holds that value rounded to an integer in the current rounding mode.
const LanePair roundingShifter = {{0x1.8p52, 0x1.8p52}};
const LanePair one = {{1.0, 1.0}};
// -0.0 has only the sign bit set, so bothRoundToNormal clears it with andnot to take each lane's
// magnitude.
const LanePair signBit = {{-0.0, -0.0}};
const LanePair sine2 = {{8.33333333332248946124e-03, 8.33333333332248946124e-03}};
const LanePair ln2High = {{6.93147180369123816490e-01, 6.93147180369123816490e-01}};
const LanePair twoOverPi = {{6.36619772367581382433e-01, 6.36619772367581382433e-01}};
const LanePair piOverTwo2 = {{6.07710050630396597660e-11, 6.07710050630396597660e-11}};
const LanePair cosine1 = {{4.16666666666666019037e-02, 4.16666666666666019037e-02}};
const LanePair sine4 = {{2.75573137070700676789e-06, 2.75573137070700676789e-06}};
const LanePair cosine3 = {{2.48015872894767294178e-05, 2.48015872894767294178e-05}};
const LanePair cosine5 = {{2.08757232129817482790e-09, 2.08757232129817482790e-09}};
const LanePair piOverTwo3 = {{2.02226624879595063154e-21, 2.02226624879595063154e-21}};
const LanePair ln2Low = {{1.90821492927058770002e-10, 1.90821492927058770002e-10}};
const LanePair sine6 = {{1.58969099521155010221e-10, 1.58969099521155010221e-10}};
const LanePair piOverTwo1 = {{1.57079632673412561417e+00, 1.57079632673412561417e+00}};
const LanePair log2e = {{1.44269504088896338700e+00, 1.44269504088896338700e+00}};
// The reciprocals of n! for n = 12 here and 2 to 11 below; 12! is 479001600, and each quotient is
// rounded to double once, at compile time.
const LanePair inverseFactorial12 = {{1.0 / 479001600, 1.0 / 479001600}};
const LanePair sineRangeLimit = {{0x1p19, 0x1p19}};
const LanePair sineAbsoluteError = {{0x1p-64, 0x1p-64}};
const LanePair twoPowMinus50 = {{0x1p-50, 0x1p-50}};
const LanePair sineRelativeError = {{0x1p-46, 0x1p-46}};
const LanePair sineReductionError = {{0x1p-62, 0x1p-62}};
const LanePair expRelativeError = {{0x1p-45, 0x1p-45}};
const LanePair half = {{0.5, 0.5}};
const LanePair expRangeLimit = {{-700.0, -700.0}};
const LanePair cosine4 = {{-2.75573143513906633035e-07, -2.75573143513906633035e-07}};
const LanePair sine5 = {{-2.50507602534068634195e-08, -2.50507602534068634195e-08}};
const LanePair sine3 = {{-1.98412698298579493134e-04, -1.98412698298579493134e-04}};
const LanePair sine1 = {{-1.66666666666666324348e-01, -1.66666666666666324348e-01}};
const LanePair cosine2 = {{-1.38888888888741095749e-03, -1.38888888888741095749e-03}};
const LanePair cosine6 = {{-1.13596475577881948265e-11, -1.13596475577881948265e-11}};
// FLT_MIN, the smallest normal float; a smaller magnitude would round to a subnormal or to zero.
const LanePair floatMin = {{0x1p-126, 0x1p-126}};
// FLT_MAX is 0x1.fffffep127, so a tie here rounds to even, which is 2^128, that is infinity; this
// is why bothRoundToNormal needs the magnitude strictly below it.
const LanePair floatOverflow = {{0x1.ffffffp127, 0x1.ffffffp127}};
// The same 2^-49 band that ExpFuzzStage's lane shape scales |quotient| by before it trusts the
// reciprocal's product.
const LanePair quotientError = {{0x1p-49, 0x1p-49}};
const LanePair minusOne = {{-1.0, -1.0}};
// The same 1e-10 that the arctangent shape in StageLanes.h adds to the drive-scaled magnitude.
const LanePair atanOffset = {{1e-10, 1e-10}};
const LanePair inverseFactorial2 = {{1.0 / 2, 1.0 / 2}};
const LanePair inverseFactorial3 = {{1.0 / 6, 1.0 / 6}};
const LanePair inverseFactorial4 = {{1.0 / 24, 1.0 / 24}};
const LanePair inverseFactorial5 = {{1.0 / 120, 1.0 / 120}};
const LanePair inverseFactorial6 = {{1.0 / 720, 1.0 / 720}};
const LanePair inverseFactorial7 = {{1.0 / 5040, 1.0 / 5040}};
const LanePair inverseFactorial8 = {{1.0 / 40320, 1.0 / 40320}};
const LanePair inverseFactorial9 = {{1.0 / 362880, 1.0 / 362880}};
const LanePair inverseFactorial10 = {{1.0 / 3628800, 1.0 / 3628800}};
const LanePair inverseFactorial11 = {{1.0 / 39916800, 1.0 / 39916800}};
}  // namespace c
}  // namespace stereo
#endif
