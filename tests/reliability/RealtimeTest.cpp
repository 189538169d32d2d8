// The audio path as a real-time host sees it: no allocation and no lock in
// either processing call, whatever stage, block size or buffer layout, and
// none in what a host sends between blocks (automation, program changes,
// suspend and resume). Out of memory at creation is an answer of null.
#include <cstdlib>
#include <mutex>
#include <random>

#include "createEffect.h"
#include "support/ClassicHost.h"
#include "support/LoadedModule.h"
#include "support/RealtimeProbe.h"

namespace {

TEST(Realtime, TheProbeSeesWhatItCounts) {
    // A zero proves nothing unless the counters see allocations and locks.
    std::mutex mutex;
    realtime_probe::open();
    void* volatile n = ::operator new(16);  // volatile: not elided
    void* volatile c = std::malloc(16);
    mutex.lock();
    mutex.unlock();
    realtime_probe::close();
    ::operator delete(n);
    std::free(c);
    const bool libc = realtime_probe::seesMallocAndLocks();
    EXPECT_EQ(realtime_probe::allocations(), libc ? 2 : 1);
    EXPECT_EQ(realtime_probe::locks(), libc ? 1 : 0);
}

// Between blocks, in a window of its own.
void controlBetweenBlocks(ClassicHost& host, int round, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    host.set(round % 6, unit(rng));
    host.set(distoTypeParam, static_cast<float>(round % 4) * 0.25f);  // every stage
    if (round % 37 == 0)
        host.selectProgram(round % 16);
    if (round % 97 == 0)
        host.dispatch(effMainsChanged, 0, round % 2);
}

TEST(Realtime, NoAllocationAndNoLockWhileProcessingOrBetweenBlocks) {
    ClassicHost host;
    Stereo in = noise(1024, 13), out(1024);
    std::mt19937 rng(3);
    long processingAllocations = 0, processingLocks = 0, controlAllocations = 0, controlLocks = 0;
    for (int round = 0; round < 400; ++round) {
        realtime_probe::open();
        controlBetweenBlocks(host, round, rng);
        realtime_probe::close();
        controlAllocations += realtime_probe::allocations();
        controlLocks += realtime_probe::locks();

        const int32_t frames = 1 + round * 13 % 1024;
        float* inputs[2] = {in.left.data(), in.right.data()};
        float* outputs[2] = {out.left.data(), out.right.data()};
        AEffect* e = host.record();
        realtime_probe::open();
        e->processReplacing(e, inputs, outputs, frames);
        e->process(e, inputs, outputs, frames);
        e->processReplacing(e, inputs, inputs, frames);  // in place
        realtime_probe::close();
        processingAllocations += realtime_probe::allocations();
        processingLocks += realtime_probe::locks();
    }
    EXPECT_EQ(processingAllocations, 0);
    EXPECT_EQ(processingLocks, 0);
    EXPECT_EQ(controlAllocations, 0);
    EXPECT_EQ(controlLocks, 0);
}

// Out of memory is an answer of null, never an exception across the
// boundary or a half-built effect.
TEST(Realtime, OutOfMemoryAtCreationGivesNull) {
    // Effects come from the C allocator, which the probe sees only with
    // glibc and without sanitizers.
    if (!realtime_probe::seesMallocAndLocks())
        GTEST_SKIP() << "the probe cannot refuse malloc here";
    realtime_probe::refuseAllocations(true);
    EffectBase* effect = createEffect(strictHostCallback);
    realtime_probe::refuseAllocations(false);
    EXPECT_EQ(effect, nullptr);

    // The module carries its own copy of the same path.
    LoadedModule library(VEVARA_PLUGIN_PATH);
    ASSERT_TRUE(library.loaded()) << library.error();
    const LoadedModule::MainProc entry = library.entry();
    ASSERT_NE(entry, nullptr);
    realtime_probe::refuseAllocations(true);
    AEffect* record = entry(strictHostCallback);
    realtime_probe::refuseAllocations(false);
    EXPECT_EQ(record, nullptr);
    ClassicHost later(entry(strictHostCallback));  // memory back: a working effect
}

}  // namespace
