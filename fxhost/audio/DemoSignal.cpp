#include "audio/DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kPi = 3.14159265358979323846;

double midiToHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A fixed generator so the demo is the same everywhere.
struct Lcg {
    uint32_t state = 0x2545F491u;
    double next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) * (2.0 / 16777216.0) - 1.0;
    }
};

// Karplus-Strong string: a noise burst circulating through a delay line
// with a two-point average, which gives the bright attack and the decay.
void pluck(std::vector<double>& out, long long start, double hz, double amp, int rate, Lcg& rng) {
    size_t period = static_cast<size_t>(std::max(2.0, std::round(rate / hz)));
    std::vector<double> line(period);
    for (double& s : line)
        s = rng.next() * amp;
    const long long length =
        std::min<long long>(static_cast<long long>(out.size()) - start, static_cast<long long>(rate) * 3);
    size_t pos = 0;
    for (long long i = 0; i < length; ++i) {
        size_t nextPos = pos + 1 == period ? 0 : pos + 1;
        double s = line[pos];
        out[static_cast<size_t>(start + i)] += s;
        line[pos] = 0.996 * 0.5 * (s + line[nextPos]);
        pos = nextPos;
    }
}

}  // namespace

DemoSignal makeDemoSignal(int channels, int sampleRate, double seconds) {
    DemoSignal demo;
    demo.sampleRate = sampleRate;
    demo.channels = channels == 1 ? 1 : 2;
    const long long n = static_cast<long long>(seconds * sampleRate);
    std::vector<double> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    Lcg rng;

    // Strummed chords, Am - F - C - G, one per two seconds, notes fanned
    // across the stereo field.
    const int chords[4][4] = {{57, 64, 69, 72}, {53, 60, 65, 69}, {48, 55, 64, 67}, {55, 62, 67, 71}};
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < 4; ++k) {
            long long start = static_cast<long long>((c * 2.0 + k * 0.03) * sampleRate);
            if (start >= n)
                continue;
            double pan = 0.2 + 0.2 * k;  // 0 = left, 1 = right
            std::vector<double> voice(static_cast<size_t>(n));
            pluck(voice, start, midiToHz(chords[c][k]), 0.35, sampleRate, rng);
            for (long long i = start; i < n; ++i) {
                left[static_cast<size_t>(i)] += voice[static_cast<size_t>(i)] * std::cos(pan * kPi / 2);
                right[static_cast<size_t>(i)] += voice[static_cast<size_t>(i)] * std::sin(pan * kPi / 2);
            }
        }
    }

    // Bass line: root and fifth in eighths, a sine with a little second
    // harmonic and a quick decay, in the middle.
    const int roots[4] = {45, 41, 36, 43};
    const double eighth = 0.25;
    for (long long i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / sampleRate;
        int step = static_cast<int>(t / eighth);
        double local = t - step * eighth;
        int note = roots[(step / 8) % 4] + ((step % 4 == 2) ? 7 : 0);
        double hz = midiToHz(note);
        double env = std::exp(-local * 9.0) * std::min(1.0, local * 400.0);
        double phase = 2 * kPi * hz * local;
        double s = 0.3 * env * (std::sin(phase) + 0.3 * std::sin(2 * phase));
        left[static_cast<size_t>(i)] += s;
        right[static_cast<size_t>(i)] += s;
    }

    // A quiet exponential sweep, 60 Hz to 12 kHz, drifting left to right:
    // shows the filter's shape by ear.
    double phase = 0;
    for (long long i = 0; i < n; ++i) {
        double x = static_cast<double>(i) / n;
        double hz = 60.0 * std::pow(200.0, x);
        phase += 2 * kPi * hz / sampleRate;
        double s = 0.06 * std::sin(phase);
        left[static_cast<size_t>(i)] += s * std::cos(x * kPi / 2);
        right[static_cast<size_t>(i)] += s * std::sin(x * kPi / 2);
    }

    double peak = 0;
    for (long long i = 0; i < n; ++i)
        peak = std::max({peak, std::fabs(left[static_cast<size_t>(i)]), std::fabs(right[static_cast<size_t>(i)])});
    const double scale = peak > 0 ? 0.7 / peak : 1.0;  // about -3 dBFS
    demo.interleaved.resize(static_cast<size_t>(n * demo.channels));
    for (long long i = 0; i < n; ++i) {
        double l = left[static_cast<size_t>(i)] * scale, r = right[static_cast<size_t>(i)] * scale;
        if (demo.channels == 1) {
            demo.interleaved[static_cast<size_t>(i)] = static_cast<float>(0.5 * (l + r));
        } else {
            demo.interleaved[static_cast<size_t>(2 * i)] = static_cast<float>(l);
            demo.interleaved[static_cast<size_t>(2 * i + 1)] = static_cast<float>(r);
        }
    }
    return demo;
}
