// ns per stereo frame: filter alone and filter + each stage, real modules
// beside the literal reference chain, on white noise.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "AnarchikStage.h"
#include "AtanFuzzStage.h"
#include "BiquadFilter.h"
#include "ExpFuzzStage.h"
#include "SoftClipStage.h"
#include "support/ReferenceChain.h"

namespace {

enum Stage { none, soft, atanFuzz, expFuzz, anarchik };

constexpr int frames = 4096;
constexpr float threshold = 0.5f;
constexpr float drive = threshold * 75.0f + 1.5f;

const std::vector<float>& noise(int channel)
{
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

struct Real {
    BiquadFilter filter;
    SoftClipStage softStage;
    AtanFuzzStage atanStage;
    ExpFuzzStage expStage;
    AnarchikStage anarchikStage;
    Real(FilterType t)
    {
        filter.design(1000.0f, 0.7f, 44100.0f, t);
        filter.reset();
        softStage.setThreshold(threshold);
        anarchikStage.setThreshold(threshold);
    }
    float filterSample(int ch, float x) { return filter.processSample(ch, x); }
};

struct Literal {
    reference::Biquad filter;
    reference::Soft softStage;
    reference::AtanFuzz atanStage;
    reference::ExpFuzz expStage;
    reference::Anarchik anarchikStage;
    Literal(FilterType t)
    {
        filter.design(1000.0f, 0.7f, 44100.0f, static_cast<int>(t));
        filter.reset();
        softStage.setThreshold(threshold);
        anarchikStage.setThreshold(threshold);
    }
    float filterSample(int ch, float x) { return filter.processSample(ch, x); }
};

template <typename Chain, Stage stage>
void run(benchmark::State& state)
{
    const FilterType type = static_cast<FilterType>(state.range(0));
    Chain chain(type);
    const float* inL = noise(0).data();
    const float* inR = noise(1).data();
    std::vector<float> outL(frames), outR(frames);
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            float l = chain.filterSample(0, inL[i]);
            float r = chain.filterSample(1, inR[i]);
            switch (stage) {
            case none:
                break;
            case soft:
                chain.softStage.processPair(l, r);
                l = chain.softStage.outLeft;
                r = chain.softStage.outRight;
                break;
            case atanFuzz:
                chain.atanStage.processPair(l, r, drive);
                l = chain.atanStage.outLeft;
                r = chain.atanStage.outRight;
                break;
            case expFuzz:
                chain.expStage.processPair(l, r, drive);
                l = chain.expStage.outLeft;
                r = chain.expStage.outRight;
                break;
            case anarchik:
                chain.anarchikStage.processPair(l, r);
                l = chain.anarchikStage.outLeft;
                r = chain.anarchikStage.outRight;
                break;
            }
            outL[i] = l;
            outR[i] = r;
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/frame"] = benchmark::Counter(static_cast<double>(frames) * 1e-9,
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}

#define CHAIN_BENCH(name, stage)                                                                  \
    BENCHMARK_TEMPLATE(run, Real, stage)->Name("real/" name)->DenseRange(1, 4);               \
    BENCHMARK_TEMPLATE(run, Literal, stage)->Name("literal/" name)->DenseRange(1, 4);

CHAIN_BENCH("filter", none)
CHAIN_BENCH("filter+soft", soft)
CHAIN_BENCH("filter+atanFuzz", atanFuzz)
CHAIN_BENCH("filter+expFuzz", expFuzz)
CHAIN_BENCH("filter+anarchik", anarchik)

} // namespace
