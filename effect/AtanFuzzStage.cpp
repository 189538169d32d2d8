/*
 * Sets the stage's single-precision pi/4 and 3 pi/4 for its angle arithmetic.
 */
#include "AtanFuzzStage.h"

AtanFuzzStage::AtanFuzzStage()
    : quarterPi(static_cast<float>(3.14159265358979323846 / 4.0)),
      threeQuarterPi(static_cast<float>(3.0 * 3.14159265358979323846 / 4.0))
{
}
