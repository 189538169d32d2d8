// The audio path as a real-time host sees it: no allocation and no lock in
// either processing call, whatever stage, block size or buffer layout, and
// none in the parameter writes that automation sends between blocks.
#include <mutex>
#include <random>

#include "StrictHost.h"
#include "effect/EffectHarness.h"
#include "support/RealtimeProbe.h"

namespace {

TEST(Realtime, NoAllocationAndNoLockWhileProcessing) {
    // The probe must see what it is to count, or a zero proves nothing.
    std::mutex mutex;
    realtime_probe::open();
    void* volatile n = ::operator new(16);  // volatile: not elided
    ::operator delete(n);
    mutex.lock();
    mutex.unlock();
    realtime_probe::close();
    ASSERT_GE(realtime_probe::allocations(), 1);
    if (realtime_probe::seesMallocAndLocks()) {
        ASSERT_EQ(realtime_probe::locks(), 1);
    }

    StrictHost host;
    Stereo in = noise(1024, 13), out(1024);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    long processingAllocations = 0, processingLocks = 0, writeAllocations = 0, writeLocks = 0;
    for (int round = 0; round < 400; ++round) {
        // Writes and program changes outside the counted processing window.
        realtime_probe::open();
        host.set(round % 6, unit(rng));
        host.set(3, static_cast<float>(round % 4) * 0.25f);
        if (round % 37 == 0) host.selectProgram(round % 16);
        realtime_probe::close();
        writeAllocations += realtime_probe::allocations();
        writeLocks += realtime_probe::locks();

        const int32_t frames = static_cast<int32_t>(std::min<size_t>(1 + round * 13 % 1024, 1024));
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
    EXPECT_EQ(writeAllocations, 0);
    EXPECT_EQ(writeLocks, 0);
}

}  // namespace
