// run() as a real-time host needs it: no allocation and no lock, whatever
// the controls do between blocks; and no crash when memory runs out.
#include <mutex>

#include "Lv2Host.h"
#include "support/RealtimeProbe.h"

namespace {

TEST(Lv2Realtime, RunAllocatesNothingAndTakesNoLock) {
    // The plug-in's own operator new is private to it: only the C
    // allocator beneath it shows.
    if (!realtime_probe::seesMallocAndLocks())
        GTEST_SKIP() << "a sanitizer owns the allocator";
    std::mutex mutex;
    realtime_probe::open();
    void* volatile p = std::malloc(16);  // volatile: not elided
    std::free(p);
    mutex.lock();
    mutex.unlock();
    realtime_probe::close();
    ASSERT_EQ(realtime_probe::allocations(), 1);
    ASSERT_EQ(realtime_probe::locks(), 1);

    Lv2Effect lv(48000);
    Stereo in = noise(1024, 5), out(1024);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> wide(-200.0f, 30000.0f);
    long allocations = 0, locks = 0;
    for (int round = 0; round < 300; ++round) {
        for (uint32_t port = 0; port < controlPortCount; ++port)
            lv.set(port, round % 17 == 0 ? std::numeric_limits<float>::quiet_NaN() : wide(rng));
        if (round % 50 == 0) {
            lv.deactivate();
            lv.activate();
        }
        in.left.resize(static_cast<size_t>(round * 7 % 1024));
        in.right.resize(in.left.size());
        out.left.resize(in.left.size());
        out.right.resize(in.left.size());
        realtime_probe::open();
        lv.run(in, out);
        lv.run(in, in);  // in place
        realtime_probe::close();
        allocations += realtime_probe::allocations();
        locks += realtime_probe::locks();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
}

// Whichever of instantiate's allocations fails, the answer is null: not a
// crash, not a half-built instance.
TEST(Lv2Realtime, InstantiateAnswersNullWheneverAnAllocationFails) {
    if (!realtime_probe::seesMallocAndLocks())
        GTEST_SKIP() << "a sanitizer owns the allocator";
    LilvInstance* loaded = lilv_plugin_instantiate(Lv2World::get().plugin(), 44100.0, nullptr);
    ASSERT_NE(loaded, nullptr);
    const LV2_Descriptor* descriptor = lilv_instance_get_descriptor(loaded);
    const LV2_Feature* none[] = {nullptr};

    realtime_probe::open();
    LV2_Handle whole = descriptor->instantiate(descriptor, 44100.0, "", none);
    realtime_probe::close();
    const long count = realtime_probe::allocations();
    ASSERT_NE(whole, nullptr);
    descriptor->cleanup(whole);
    ASSERT_GE(count, 2) << "the instance and the effect each take memory";

    for (long n = 1; n <= count; ++n) {
        realtime_probe::refuseAllocationNumber(n);
        LV2_Handle handle = descriptor->instantiate(descriptor, 44100.0, "", none);
        realtime_probe::refuseAllocationNumber(0);
        EXPECT_EQ(handle, nullptr) << "allocation " << n << " of " << count << " refused";
        if (handle)
            descriptor->cleanup(handle);
    }
    realtime_probe::refuseAllocations(true);
    EXPECT_EQ(descriptor->instantiate(descriptor, 44100.0, "", none), nullptr) << "every allocation refused";
    realtime_probe::refuseAllocations(false);
    lilv_instance_free(loaded);
}

}  // namespace
