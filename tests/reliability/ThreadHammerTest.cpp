// One thread writes parameters and switches programs at random while
// another processes blocks of every size in both modes. Run under
// ThreadSanitizer to find data races; the output must stay finite.
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

#include "StrictHost.h"
#include "effect/EffectHarness.h"

namespace {

TEST(ThreadHammer, ControlThreadWritesWhileAudioThreadProcesses) {
    StrictHost host;
    std::atomic<bool> running{true};
    std::atomic<long> writes{0};

    std::thread control([&] {
        std::mt19937 rng(101);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_int_distribution<int> index(0, 5), program(0, 15), dice(0, 15);
        while (running.load(std::memory_order_relaxed)) {
            const int roll = dice(rng);
            if (roll == 0) {
                host.selectProgram(program(rng));
            } else if (roll == 1) {
                // Non-finite automation must not reach the audio path.
                host.set(index(rng), std::numeric_limits<float>::quiet_NaN());
            } else {
                host.set(index(rng), unit(rng));
            }
            writes.fetch_add(1, std::memory_order_relaxed);
        }
    });

    Stereo in = noise(1024, 77), out(1024);
    std::mt19937 rng(202);
    std::uniform_int_distribution<int32_t> frames(1, 1024);
    long nonFinite = 0;
    for (int block = 0; block < 1500 || writes.load() < 1000; ++block) {
        const int32_t n = frames(rng);
        float* inputs[2] = {in.left.data(), in.right.data()};
        float* outputs[2] = {out.left.data(), out.right.data()};
        const bool replacing = block % 2 == 0;
        if (!replacing) std::fill(out.left.begin(), out.left.end(), 0.0f), std::fill(out.right.begin(), out.right.end(), 0.0f);
        host.run(replacing, inputs, outputs, n);
        for (int32_t i = 0; i < n; ++i)
            nonFinite += !std::isfinite(out.left[static_cast<size_t>(i)]) + !std::isfinite(out.right[static_cast<size_t>(i)]);
        if (block > 100000) break;
    }
    running = false;
    control.join();
    EXPECT_EQ(nonFinite, 0);
    EXPECT_GE(writes.load(), 1000);
}

}  // namespace
