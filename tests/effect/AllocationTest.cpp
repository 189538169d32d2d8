// The processing calls and parameter writes must not allocate. The probe
// replaces the allocators of this binary and counts while a window is open.
#include <cstdlib>

#include "EffectHarness.h"
#include "createEffect.h"
#include "support/LoadedModule.h"
#include "support/RealtimeProbe.h"

namespace {

TEST(Allocation, NoneWhileProcessingOrWritingParameters) {
    // The counters themselves must see allocations, or a zero proves nothing.
    realtime_probe::open();
    // Volatile, so the compiler cannot elide the pair.
    void* volatile n = ::operator new(16);
    void* volatile c = std::malloc(16);
    realtime_probe::close();
    ::operator delete(n);
    std::free(c);
    ASSERT_EQ(realtime_probe::allocations(), realtime_probe::seesMallocAndLocks() ? 2 : 1);

    Plugin p;
    const Stereo in = noise(512, 41);
    Stereo out(512);
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> index(0, 5), program(0, 15);

    realtime_probe::open();
    for (int block = 0; block < 2000; ++block) {
        p.set(index(rng), unit(rng));
        if (block % 50 == 0) p.selectProgram(program(rng));
        if (block % 97 == 0) p.dispatch(effMainsChanged, 0, block % 2);
        if (block % 2 == 0)
            p.replace(in, out);
        else
            p.accumulate(in, out);
    }
    realtime_probe::close();
    EXPECT_EQ(realtime_probe::allocations(), 0);
}

intptr_t versionHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Out of memory is an answer of null, never an exception across the
// boundary or a half-built effect.
TEST(Allocation, OutOfMemoryGivesNullInsteadOfAnEffect) {
    // Effects come from the C allocator, which the probe sees only with
    // glibc and without sanitizers.
    if (!realtime_probe::seesMallocAndLocks()) GTEST_SKIP() << "the probe cannot refuse malloc here";
    realtime_probe::refuseAllocations(true);
    EffectBase* effect = createEffect(versionHost);
    realtime_probe::refuseAllocations(false);
    EXPECT_EQ(effect, nullptr);

    // The module carries its own copy of the same path.
    LoadedModule library(VEVARA_PLUGIN_PATH);
    ASSERT_TRUE(library.loaded()) << library.error();
    const LoadedModule::MainProc entry = library.entry();
    ASSERT_NE(entry, nullptr);
    realtime_probe::refuseAllocations(true);
    AEffect* record = entry(versionHost);
    realtime_probe::refuseAllocations(false);
    EXPECT_EQ(record, nullptr);
    AEffect* later = entry(versionHost);  // memory back: a working effect
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->dispatcher(later, effClose, 0, 0, nullptr, 0.0f), 1);
}

}  // namespace
