// The pack checks (PackCases.h) built for the AVX2 target, as the library
// builds its AVX2 path, and run where that path runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "AnarchikStage.h"
#include "AtanFuzzStage.h"
#include "AudioPath.h"
#include "ExpFuzzStage.h"
#include "LanePacks.h"
#include "SoftClipStage.h"
#include "X87Precision.h"
#include "support/ReferenceChain.h"

#if VEVARA_AVX2_PATH
namespace {
void packedMathOnAvx2();
void stageLanesOnAvx2();
}  // namespace

TEST(PackAvx2, PackedSineAndExpRoundLikeTheLibrary) {
    // The functions below contain AVX2 instructions, so they must not run where that path does
    // not.
    if (!audioPathRuns(AudioPath::avx2))
        GTEST_SKIP() << "no AVX2 here";
    atEveryX87Precision([] { packedMathOnAvx2(); });
}

TEST(PackAvx2, StageLanesMatchScalarForms) {
    if (!audioPathRuns(AudioPath::avx2))
        GTEST_SKIP() << "no AVX2 here";
    atEveryX87Precision([] { stageLanesOnAvx2(); });
}

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#include "Avx2Pack.h"
#include "PackCases.h"

namespace {
void packedMathOnAvx2() { packcases::expectPackedSineAndExpRoundLikeTheLibrary<packs::Avx2>(); }
void stageLanesOnAvx2() { packcases::expectStageLanesMatchScalarForms<packs::Avx2>(); }
}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
