/*
 * Checks that control threads writing filter designs and distortion thresholds never let the audio
 * side read a mixed set. Control threads keep redesigning a biquad and setting stage thresholds.
 * Meanwhile the main thread processes frames and compares each coefficient or constant set
 * bytewise against two precomputed references. A second test floods a SnapshotCell from more
 * writers than its template size and checks that every taken block is uniform. Both tests run for
 * a fixed minimum time, then keep going until enough activity was seen, up to a ten second limit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "AnarchikStage.h"
#include "BiquadFilter.h"
#include "SnapshotCell.h"
#include "SoftClipStage.h"
#include "support/FrameByFrame.h"

namespace {

// Bytewise comparison instead of operator==, so a set matches a reference only if every field has
// the identical bit pattern; fields mixed from two designs fail even when the values are close.
template <typename T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Two control threads flip between two designs and two thresholds (one of
// them also resets the filter) while the audio thread filters and shapes.
// Every set the audio side works with must be one of the two, whole.
TEST(ConcurrentWriters, AudioSideOnlyEverSeesWholeSets) {
    BiquadFilter filter;
    SoftClipStage soft;
    AnarchikStage anarchik;
    // The reference sets come from the static compute functions, using the same arguments the
    // writers alternate between.
    const BiquadFilter::Coefficients designA = BiquadFilter::compute(300.0f, 0.7f, 44100.0f, FilterType::lowPass);
    const BiquadFilter::Coefficients designB = BiquadFilter::compute(9000.0f, 5.0f, 44100.0f, FilterType::notch);
    const SoftClipStage::Constants softA = SoftClipStage::compute(0.1f), softB = SoftClipStage::compute(0.9f);
    const AnarchikStage::Constants anaA = AnarchikStage::compute(0.1f), anaB = AnarchikStage::compute(0.9f);
    // Starts the stages on set A, so the very first read already matches a reference.
    filter.design(300.0f, 0.7f, 44100.0f, FilterType::lowPass);
    soft.setThreshold(0.1f);
    anarchik.setThreshold(0.1f);

    std::atomic<bool> stop{false};
    auto writer = [&](bool resets) {
        for (unsigned i = 0; !stop.load(std::memory_order_relaxed); ++i) {
            // Odd iterations write set A and even ones set B; two writers running out of phase
            // keep overwriting each other.
            if (i & 1u)
                filter.design(300.0f, 0.7f, 44100.0f, FilterType::lowPass);
            else
                filter.design(9000.0f, 5.0f, 44100.0f, FilterType::notch);
            const float t = (i & 1u) ? 0.1f : 0.9f;
            soft.setThreshold(t);
            anarchik.setThreshold(t);
            // Only the first writer resets, once every 64 iterations; the coefficient check still
            // expects A or B afterwards, so the reset must leave the design intact.
            if (resets && i % 64 == 0)
                filter.reset();
        }
    };
    std::thread w1(writer, true), w2(writer, false);

    long torn = 0, changes = 0;
    BiquadFilter::Coefficients last = filter.coefficients();
    // Run for a while and until the writers got through often enough, even
    // on a loaded machine.
    const auto start = std::chrono::steady_clock::now();
    auto running = [&] {
        const auto now = std::chrono::steady_clock::now();
        // Runs at least 500 ms, then keeps going while fewer than 100 coefficient changes were
        // seen, but never past 10 s.
        return now < start + std::chrono::milliseconds(500) ||
               (changes < 100 && now < start + std::chrono::seconds(10));
    };
    for (int i = 0; running(); ++i) {
        for (int k = 0; k < 64; ++k) {
            const float x = (i + k) % 7 == 0 ? 0.5f : -0.1f;
            const float y = filterFrame(filter, x, -x).left;
            shapeFrame(soft, y, -y);
            shapeFrame(anarchik, y, -y);
            const BiquadFilter::Coefficients c = filter.coefficients();
            const SoftClipStage::Constants s = soft.constants();
            const AnarchikStage::Constants a = anarchik.constants();
            // Each check adds one when the set read is neither reference.
            torn += !(sameBits(c, designA) || sameBits(c, designB));
            torn += !(sameBits(s, softA) || sameBits(s, softB));
            torn += !(sameBits(a, anaA) || sameBits(a, anaB));
            // Counts reads whose coefficients differ from the previous read, which shows the
            // writers really interleaved with the reader.
            changes += !sameBits(c, last);
            last = c;
        }
    }
    stop = true;
    w1.join();
    w2.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GE(changes, 100) << "the writers hardly got through";
}

// More writers than spare slots: writers must wait for a slot, never share one.
TEST(ConcurrentWriters, SnapshotCellStaysWholeWithMoreWritersThanSlots) {
    struct Block {
        unsigned v[16];
    };
    // Four writers share one cell whose template size is 3.
    SnapshotCell<Block, 3> cell;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (unsigned w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            Block b;
            for (unsigned i = 0; !stop.load(std::memory_order_relaxed); ++i) {
                for (unsigned& x : b.v)
                    x = w * 1000000u + i;
                cell.publish(b);
            }
        });
    long torn = 0, taken = 0;
    const auto start = std::chrono::steady_clock::now();
    auto running = [&] {
        const auto now = std::chrono::steady_clock::now();
        return now < start + std::chrono::milliseconds(300) || (taken < 100 && now < start + std::chrono::seconds(10));
    };
    Block b;
    while (running()) {
        // Counts only reads where a block was actually taken.
        if (cell.pending() && cell.take(b)) {
            ++taken;
            for (unsigned x : b.v)
                torn += x != b.v[0];
        }
    }
    stop = true;
    for (std::thread& t : writers)
        t.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GE(taken, 100);
}

}  // namespace
