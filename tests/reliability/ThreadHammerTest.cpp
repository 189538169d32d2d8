// Control threads (think editor and automation) write parameters, read
// texts and switch programs at random while the audio thread processes
// blocks of every size in both modes. Run under ThreadSanitizer to find
// data races; the output must stay finite.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "support/ClassicHost.h"

namespace {

// What one control thread does besides writing parameters.
struct ControlHabit {
    uint32_t seed;
    bool readsTexts;  // getParameter, displays, program names
    bool switchesPrograms;
    bool switchesMains;    // effMainsChanged off and on
    bool writesNonFinite;  // NaN automation must not reach the audio path
};

const ControlHabit habits[] = {
    {1, true, true, true, false},    // an editor
    {2, false, false, false, true},  // automation
    {3, false, true, false, false},  // a program switcher
};

void control(ClassicHost& host, const ControlHabit& habit, std::atomic<bool>& running, std::atomic<long>& writes) {
    std::mt19937 rng(habit.seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> index(0, 5), program(0, 15), dice(0, 15);
    char text[64];
    while (running.load(std::memory_order_relaxed)) {
        const int roll = dice(rng);
        if (habit.writesNonFinite && roll == 0)
            host.set(index(rng), std::numeric_limits<float>::quiet_NaN());
        else
            host.set(index(rng), unit(rng));
        writes.fetch_add(1, std::memory_order_relaxed);
        if (habit.readsTexts) {
            host.get(index(rng));
            host.dispatch(effGetParamDisplay, index(rng), 0, text);
        }
        if (habit.switchesPrograms && roll == 1) {
            host.selectProgram(program(rng));
            if (habit.readsTexts)
                host.dispatch(effGetProgramName, 0, 0, text);
        }
        if (habit.switchesMains && roll == 2)
            host.dispatch(effMainsChanged, 0, dice(rng) % 2);
    }
}

TEST(ThreadHammer, ControlThreadsWriteWhileAudioThreadProcesses) {
    ClassicHost host;
    std::atomic<bool> running{true};
    std::atomic<long> writes{0};
    std::vector<std::thread> controls;
    for (const ControlHabit& habit : habits)
        controls.emplace_back(control, std::ref(host), std::cref(habit), std::ref(running), std::ref(writes));

    Stereo in = noise(1024, 77), out(1024);
    std::mt19937 rng(202);
    std::uniform_int_distribution<int32_t> frames(1, 1024);
    long nonFinite = 0;
    // Keep processing until the writers really got in between, however
    // the machine schedules the threads.
    for (int block = 0; block < 3000 || writes.load() < 20000; ++block) {
        const int32_t n = frames(rng);
        float* inputs[2] = {in.left.data(), in.right.data()};
        float* outputs[2] = {out.left.data(), out.right.data()};
        const bool replacing = block % 2 == 0;
        if (!replacing) {
            std::fill(out.left.begin(), out.left.end(), 0.0f);
            std::fill(out.right.begin(), out.right.end(), 0.0f);
        }
        host.run(replacing, inputs, outputs, n);
        for (int32_t i = 0; i < n; ++i)
            nonFinite +=
                !std::isfinite(out.left[static_cast<size_t>(i)]) + !std::isfinite(out.right[static_cast<size_t>(i)]);
        if (block > 100000)
            break;
    }
    running = false;
    for (std::thread& t : controls)
        t.join();
    EXPECT_EQ(nonFinite, 0);
    EXPECT_GE(writes.load(), 1000);
}

}  // namespace
