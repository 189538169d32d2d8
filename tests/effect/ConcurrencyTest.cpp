// Two control threads (think GUI and automation) write parameters and
// switch programs while the audio thread processes. Run under
// ThreadSanitizer to prove there is no data race; the output must stay
// finite throughout.
#include <atomic>
#include <cmath>
#include <thread>

#include "EffectHarness.h"

namespace {

TEST(Concurrency, ParameterWritesAndProgramChangesDuringProcessing) {
    Plugin p;
    std::atomic<bool> running{true};
    std::atomic<long> writes{0};

    auto hammer = [&](uint32_t seed, bool changesPrograms) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_int_distribution<int> index(0, 5), program(0, 15), dice(0, 9);
        char text[64];
        while (running.load(std::memory_order_relaxed)) {
            p.set(index(rng), unit(rng));
            writes.fetch_add(1, std::memory_order_relaxed);
            p.get(index(rng));
            p.dispatch(effGetParamDisplay, index(rng), 0, text);
            if (changesPrograms && dice(rng) == 0) {
                p.selectProgram(program(rng));
                p.dispatch(effGetProgramName, 0, 0, text);
            }
            if (changesPrograms && dice(rng) == 1) p.dispatch(effMainsChanged, 0, dice(rng) % 2);
        }
    };
    std::thread first(hammer, 1u, true);
    std::thread second(hammer, 2u, false);

    const Stereo in = noise(256, 51);
    Stereo out(256);
    bool finite = true;
    // Keep processing until the writers really got in between, however
    // the machine schedules the threads.
    for (int block = 0; (block < 3000 || writes.load(std::memory_order_relaxed) < 20000) && finite;
         ++block) {
        if (block % 2 == 0) {
            p.replace(in, out);
        } else {
            out = Stereo(in.frames(), 0.0f);
            p.accumulate(in, out);
        }
        for (size_t i = 0; i < out.frames(); ++i)
            finite = finite && std::isfinite(out.left[i]) && std::isfinite(out.right[i]);
    }
    running = false;
    first.join();
    second.join();
    EXPECT_TRUE(finite);
}

}  // namespace
