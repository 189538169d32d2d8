// The plug-in's own processing path, driven through its record
// (processReplacing), beside the literal reference chain compiled here at
// the build's -O2, on the same noise and in the same run: every iteration
// times one block of each, alternately, so both see the same machine.
//
// Counters: ns/frame and TSC ticks/frame of the plug-in, the literal's
// ns/frame, ratio = plug-in / literal, ratio_min = the same of the fastest
// iterations (steadier on a busy machine), and the real-time factor at 44.1 kHz.
// The first run of each case checks that both give the same bits.
// Arguments: filter type, distortion type, block size (frames per call;
// 4096 frames are processed per iteration either way).
//   bench: process_chain --benchmark_filter='block:512' --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "AEffect.h"
#include "EffectBase.h"
#include "Parameters.h"
#include "createEffect.h"
#include "support/ReferenceChain.h"
#if __has_include("AudioPath.h")
#include <cstdlib>
#include <string>

#include "VevaraRivarrtion.h"
#define BENCH_PICKS_PATH 1
#endif

namespace {

constexpr int frames = 4096;
constexpr float cutoff = 0.5f;  // about 2539 Hz
constexpr float qFactor = 0.7f;
constexpr float threshold = 0.5f;
constexpr float gain = 0.5f;

enum Param { filterTypeParam, cutoffParam, qFactorParam, distoTypeParam, thresholdParam, gainParam };

std::vector<float> noise(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> v(frames);
    for (float& x : v)
        x = u(rng);
    return v;
}

struct Literal {
    reference::Biquad filter;
    reference::Soft soft;
    reference::AtanFuzz atanFuzz;
    reference::ExpFuzz expFuzz;
    reference::Anarchik anarchik;
    int stage;
    float drive, outputGain;

    Literal(int filterType, int distortionType) : stage(distortionType) {
        filter.design(cutoffToHz(cutoff), qFactor, 44100.0f, filterType);
        filter.reset();
        soft.setThreshold(threshold);
        anarchik.setThreshold(threshold);
        drive = thresholdToDrive(threshold);
        outputGain = gain * 2.0f;
    }

    void processReplacing(const float* inL, const float* inR, float* outL, float* outR, int n) {
        for (int i = 0; i < n; ++i) {
            const float yl = filter.processSample(0, inL[i]);
            const float yr = filter.processSample(1, inR[i]);
            float l, r;
            switch (stage) {
            case 1:
                soft.processPair(yl, yr);
                l = soft.outLeft, r = soft.outRight;
                break;
            case 2:
                atanFuzz.processPair(yl, yr, drive);
                l = atanFuzz.outLeft, r = atanFuzz.outRight;
                break;
            case 3:
                expFuzz.processPair(yl, yr, drive);
                l = expFuzz.outLeft, r = expFuzz.outRight;
                break;
            default:
                anarchik.processPair(yl, yr);
                l = anarchik.outLeft, r = anarchik.outRight;
                break;
            }
            outL[i] = l * outputGain;
            outR[i] = r * outputGain;
        }
    }
};

inline std::uint64_t ticks() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return 0;
#endif
}

// range(0): filter type 1..4, range(1): distortion type 1..4, range(2): block.
void chain(benchmark::State& state) {
    const int filterType = static_cast<int>(state.range(0));
    const int distortionType = static_cast<int>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    EffectBase* object = createEffect(nullptr);
    AEffect* effect = object->getAEffect();
#if BENCH_PICKS_PATH
    // AUDIO_PATH=scalar|sse2|avx2 measures that path instead of the fastest.
    if (const char* name = std::getenv("AUDIO_PATH")) {
        const std::string p(name);
        const AudioPath path = p == "scalar" ? AudioPath::scalar : p == "sse2" ? AudioPath::sse2 : AudioPath::avx2;
        if (!static_cast<VevaraRivarrtion*>(object)->useAudioPath(path)) {
            state.SkipWithError("AUDIO_PATH does not run here");
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
            return;
        }
    }
#endif
    effect->setParameter(effect, filterTypeParam, (filterType - 1) * 0.25f + 0.1f);
    effect->setParameter(effect, cutoffParam, cutoff);
    effect->setParameter(effect, qFactorParam, qFactor);
    effect->setParameter(effect, distoTypeParam, (distortionType - 1) * 0.25f + 0.1f);
    effect->setParameter(effect, thresholdParam, threshold);
    effect->setParameter(effect, gainParam, gain);
    Literal literal(filterType, distortionType);

    std::vector<float> inL = noise(1), inR = noise(2);
    std::vector<float> outL(frames), outR(frames), refL(frames), refR(frames);
    // Both in blocks, as a host calls them.
    const auto runPlugin = [&] {
        for (int i = 0; i < frames; i += block) {
            float* inputs[2] = {inL.data() + i, inR.data() + i};
            float* outputs[2] = {outL.data() + i, outR.data() + i};
            effect->processReplacing(effect, inputs, outputs, std::min(block, frames - i));
        }
    };
    const auto runLiteral = [&] {
        for (int i = 0; i < frames; i += block)
            literal.processReplacing(inL.data() + i, inR.data() + i, refL.data() + i, refR.data() + i,
                                     std::min(block, frames - i));
    };

    runPlugin();
    runLiteral();
    if (std::memcmp(outL.data(), refL.data(), frames * sizeof(float)) != 0 ||
        std::memcmp(outR.data(), refR.data(), frames * sizeof(float)) != 0) {
        state.SkipWithError("plug-in and literal chain differ");
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        return;
    }

    using clock = std::chrono::steady_clock;
    double pluginSeconds = 0.0, literalSeconds = 0.0;
    double pluginFastest = 1e30, literalFastest = 1e30;
    std::uint64_t pluginTicks = 0;
    for (auto _ : state) {
        const std::uint64_t t0 = ticks();
        const auto a = clock::now();
        runPlugin();
        const auto b = clock::now();
        const std::uint64_t t1 = ticks();
        runLiteral();
        const auto c = clock::now();
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(refL.data());
        benchmark::ClobberMemory();
        const double plugin = std::chrono::duration<double>(b - a).count();
        const double literalTime = std::chrono::duration<double>(c - b).count();
        pluginSeconds += plugin;
        literalSeconds += literalTime;
        pluginFastest = std::min(pluginFastest, plugin);
        literalFastest = std::min(literalFastest, literalTime);
        pluginTicks += t1 - t0;
        state.SetIterationTime(plugin);
    }
    const double n = static_cast<double>(state.iterations()) * frames;
    state.counters["ns/frame"] = pluginSeconds / n * 1e9;
    state.counters["literal_ns/frame"] = literalSeconds / n * 1e9;
    state.counters["ratio"] = pluginSeconds / literalSeconds;
    // Fastest iteration of each: what a busy machine disturbs least.
    state.counters["ratio_min"] = pluginFastest / literalFastest;
    state.counters["fastest_ns/frame"] = pluginFastest / frames * 1e9;
    state.counters["literal_fastest_ns/frame"] = literalFastest / frames * 1e9;
    if (pluginTicks != 0)
        state.counters["tsc/frame"] = static_cast<double>(pluginTicks) / n;
    state.counters["realtime_x"] = n / 44100.0 / pluginSeconds;
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

void stageNames(benchmark::internal::Benchmark* b) {
    b->ArgNames({"filter", "disto", "block"});
    for (int block : {512, 32})
        for (int disto = 1; disto <= 4; ++disto)
            for (int filter = 1; filter <= 4; ++filter)
                b->Args({filter, disto, block});
}

BENCHMARK(chain)->Apply(stageNames)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
