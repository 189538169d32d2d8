// ns per stereo frame of what a host runs: the filter's lanes alone, and
// the whole path (filter, stage, gain) with each stage, on every audio path
// this machine runs, beside the literal reference chain, on white noise.
// Arguments: audio path (0 scalar, 1 SSE2, 2 AVX2), filter type.
//   bench: dsp_chain --benchmark_filter='path:2'
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

#include "AnarchikStage.h"
#include "AtanFuzzStage.h"
#include "AudioPath.h"
#include "BiquadFilter.h"
#include "BiquadFilterLanes.h"
#include "DistortionType.h"
#include "ExpFuzzStage.h"
#include "LanePacks.h"
#include "SoftClipStage.h"
#include "support/ReferenceChain.h"

namespace {

// Every benchmark here processes this many stereo frames per iteration, and countFrames divides
// the measured time by it.
constexpr int frames = 4096;
// This one threshold goes to the soft and anarchik stages of both the shipped and the literal
// chain, and the fuzz drive is derived from it.
constexpr float threshold = 0.5f;
// Works out to 0.5 * 75 + 1.5 = 39. The shipped chain holds it in fuzzDrive, and the literal fuzz
// stages take it with each pair.
constexpr float drive = threshold * 75.0f + 1.5f;

// Both channels are drawn once, on the first call, from a fixed seed, so every benchmark and every
// run sees the same samples in [-0.5, 0.5). Draws alternate left and right. Channel 0 returns left
// and any other value returns right.
const std::vector<float>& noise(int channel) {
    static std::vector<float> l, r;
    if (l.empty()) {
        std::mt19937 rng(99);
        std::uniform_real_distribution<float> u(-0.5f, 0.5f);
        l.resize(frames);
        r.resize(frames);
        for (int i = 0; i < frames; ++i) {
            l[i] = u(rng);
            r[i] = u(rng);
        }
    }
    return channel == 0 ? l : r;
}

// Reports time per frame. The counter's value of frames * 1e-9 first becomes value * iterations /
// seconds, and the inversion turns that into seconds / (iterations * frames * 1e-9). One
// 4096-frame iteration taking 8192 ns gives 2 ns/frame.
void countFrames(benchmark::State& state) {
    state.counters["ns/frame"] =
        benchmark::Counter(static_cast<double>(frames) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The effect's DSP, as the effect holds it.
struct Shipped {
    BiquadFilter filter;
    SoftClipStage softStage;
    AtanFuzzStage atanFuzzStage;
    ExpFuzzStage expFuzzStage;
    AnarchikStage anarchikStage;
    std::atomic<int32_t> distortionType;
    // Drive starts at the value the literal fuzz stages use, and gain starts at 1, so the shipped
    // path's final multiply leaves levels unchanged.
    std::atomic<float> fuzzDrive{drive};
    std::atomic<float> outputGain{1.0f};
    double filtered[2 * StretchChain::frames];

    // Designs a 1 kHz filter with Q 0.7 at 44.1 kHz, the same call the literal chain makes, and
    // clears its state. Only the soft and anarchik stages take a threshold.
    Shipped(FilterType t, DistortionType d) : distortionType(static_cast<int32_t>(d)) {
        filter.design(1000.0f, 0.7f, 44100.0f, t);
        filter.reset();
        softStage.setThreshold(threshold);
        anarchikStage.setThreshold(threshold);
    }
    // Gathers the filter, the four stages, the selector, drive, gain and scratch buffer into the
    // one object runAudioPath takes.
    StretchChain chain() {
        return StretchChain{filter,         softStage, atanFuzzStage, expFuzzStage, anarchikStage,
                            distortionType, fuzzDrive, outputGain,    filtered};
    }
};

// The filter's lanes over the block, as the path runs them before a stage.
// Scalar and SSE2 only: the AVX2 path's filter is the SSE2 one with fused
// multiply-adds, built only under the library's target switch; its whole
// path is in the filter+stage rows.
template <class Q>
void filterBlock(BiquadFilter& filter, const float* inL, const float* inR, double* out) {
    // A Lanes object is built from the filter on every call. step takes one left and one right
    // sample, and storeFrame writes the pair as two doubles interleaved at out + 2 * i.
    typename BiquadFilter::template Lanes<Q> lanes(filter);
    for (int i = 0; i < frames; ++i)
        Q::storeFrame(out + 2 * i, lanes.step(inL + i, inR + i));
}

// Argument 0 carries the path as its enum value.
AudioPath pathOf(benchmark::State& state) { return static_cast<AudioPath>(state.range(0)); }

void shippedFilter(benchmark::State& state) {
    const AudioPath path = pathOf(state);
    // Only the filter is timed, so the stage chosen here never enters the loop.
    Shipped dsp(static_cast<FilterType>(state.range(1)), DistortionType::soft);
    std::vector<double> out(2 * frames);
    for (auto _ : state) {
#if VEVARA_X86_PACKS
        // Without the x86 packs only the scalar lanes exist, so every row takes the scalar branch.
        // filterPaths registers no AVX2 row, so scalar and SSE2 are the only cases that reach
        // this.
        if (path == AudioPath::sse2)
            filterBlock<packs::Sse2>(dsp.filter, noise(0).data(), noise(1).data(), out.data());
        else
#endif
            filterBlock<packs::Scalar>(dsp.filter, noise(0).data(), noise(1).data(), out.data());
        // Keeps the stores to out from being dropped as unused results.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    countFrames(state);
}

template <DistortionType stage>
void shippedPath(benchmark::State& state) {
    const AudioPath path = pathOf(state);
    // paths registers only runnable paths, so this guard turns any other path into a skipped row
    // instead of a run.
    if (!audioPathRuns(path)) {
        state.SkipWithError("path does not run here");
        return;
    }
    Shipped dsp(static_cast<FilterType>(state.range(1)), stage);
    const StretchChain chain = dsp.chain();
    // The path takes non-const channel pointers, so the shared noise buffers are cast to fit.
    float* inputs[2] = {const_cast<float*>(noise(0).data()), const_cast<float*>(noise(1).data())};
    std::vector<float> outL(frames), outR(frames);
    float* outputs[2] = {outL.data(), outR.data()};
    for (auto _ : state) {
        // Each call pushes the whole 4096-frame block through filter, stage and gain on the chosen
        // path.
        runAudioPath(path, false, chain, inputs, outputs, frames);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    countFrames(state);
}

// The literal chain frame by frame, filter alone or with a stage, and the gain.
template <int stage>
void literal(benchmark::State& state) {
    reference::Biquad filter;
    reference::Soft soft;
    reference::AtanFuzz atanFuzz;
    reference::ExpFuzz expFuzz;
    reference::Anarchik anarchik;
    // In literal rows argument 0 is the filter type, because these rows carry no path.
    filter.design(1000.0f, 0.7f, 44100.0f, static_cast<int>(state.range(0)));
    filter.reset();
    soft.setThreshold(threshold);
    anarchik.setThreshold(threshold);
    const float* inL = noise(0).data();
    const float* inR = noise(1).data();
    std::vector<float> outL(frames), outR(frames);
    for (auto _ : state) {
        // Filter state carries over from one iteration to the next, since the filter is reset only
        // once, before the loop.
        for (int i = 0; i < frames; ++i) {
            float l = filter.processSample(0, inL[i]);
            float r = filter.processSample(1, inR[i]);
            // stage is a template argument, so each instantiation keeps one case. Stage 0 falls to
            // default and times the filter alone.
            switch (stage) {
            case 1:
                soft.processPair(l, r);
                l = soft.outLeft, r = soft.outRight;
                break;
            case 2:
                atanFuzz.processPair(l, r, drive);
                l = atanFuzz.outLeft, r = atanFuzz.outRight;
                break;
            case 3:
                expFuzz.processPair(l, r, drive);
                l = expFuzz.outLeft, r = expFuzz.outRight;
                break;
            case 4:
                anarchik.processPair(l, r);
                l = anarchik.outLeft, r = anarchik.outRight;
                break;
            default:
                break;
            }
            outL[i] = l;
            outR[i] = r;
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    countFrames(state);
}

// Registers filter types 1 to 4 for each path from 0 to 2 that runs on this machine, which gives
// at most twelve rows per stage.
void paths(benchmark::internal::Benchmark* b) {
    b->ArgNames({"path", "type"});
    for (int path = 0; path <= 2; ++path)
        if (audioPathRuns(static_cast<AudioPath>(path)))
            for (int type = 1; type <= 4; ++type)
                b->Args({path, type});
}
// The filter alone is timed on the paths whose lanes build here.
void filterPaths(benchmark::internal::Benchmark* b) {
    // Only scalar and SSE2 are considered, so this gives at most eight rows.
    b->ArgNames({"path", "type"});
    for (AudioPath path : {AudioPath::scalar, AudioPath::sse2})
        if (audioPathRuns(path))
            for (int type = 1; type <= 4; ++type)
                b->Args({static_cast<int>(path), type});
}
// The literal chain has no path argument, only the four filter types.
void literalTypes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"type"});
    for (int type = 1; type <= 4; ++type)
        b->Args({type});
}

BENCHMARK(shippedFilter)->Name("shipped/filter")->Apply(filterPaths);
BENCHMARK_TEMPLATE(literal, 0)->Name("literal/filter")->Apply(literalTypes);
// Each use registers the shipped path and the literal chain for one stage under matching names.
// The name joins the prefix by literal string concatenation, and literalStage selects the case in
// literal's switch.
#define CHAIN_BENCH(name, stage, literalStage)                                                          \
    BENCHMARK_TEMPLATE(shippedPath, DistortionType::stage)->Name("shipped/filter+" name)->Apply(paths); \
    BENCHMARK_TEMPLATE(literal, literalStage)->Name("literal/filter+" name)->Apply(literalTypes);
// Stages 1 to 4 here match soft, atanFuzz, expFuzz and anarchik in literal's switch.
CHAIN_BENCH("soft", soft, 1)
CHAIN_BENCH("atanFuzz", fuzzAtan, 2)
CHAIN_BENCH("expFuzz", fuzzExp, 3)
CHAIN_BENCH("anarchik", anarchik, 4)

}  // namespace
