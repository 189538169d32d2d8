/*
 * Measures a plug-in three ways and writes a CSV and a PNG plot for each measurement. analyze
 * first makes the output folder and applies the settings to one probe instance. It then runs the
 * three measurements, and each one feeds a test signal to a fresh instance through measure. An
 * impulse gives the magnitude response from its FFT. A slow ramp from -1 to 1 gives the transfer
 * curve. A windowed 1 kHz sine gives the spectrum, the level of each harmonic and the THD of
 * output 1. CSV files go through CsvFile, which writes a temporary file and commits it only if
 * writing succeeded.
 */
#include "Analyze.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "BlockProcessor.h"
#include "HostError.h"
#include "Plot.h"
#include "PluginLibrary.h"

namespace {

// Used for sine phases and for the Blackman-Harris window.
constexpr double kPi = 3.14159265358979323846;
// Block size announced to the plug-in in open, and the size BlockProcessor uses to split the
// signal.
constexpr int kBlock = 512;
constexpr double kImpulseLevel = 0.25;  // a power of two: scaling back is exact
constexpr double kSineLevel = 0.5;      // -6 dBFS
constexpr int kHarmonics = 10;

using Channels = std::vector<std::vector<float>>;

// Four colours, cycled by output index: output 5 gets the colour of output 1.
const double kColours[][3] = {{0.10, 0.35, 0.75}, {0.85, 0.35, 0.10}, {0.20, 0.60, 0.25}, {0.55, 0.25, 0.65}};

// An empty line for plug-in output c (from 0), in that output's colour.
Plot::Series outputSeries(size_t c) {
    const double* rgb = kColours[c % 4];
    return {{}, {}, "output " + std::to_string(c + 1), rgb[0], rgb[1], rgb[2]};
}

// A fresh instance per measurement, so nothing one leaves behind in the
// plug-in colours the next.
Channels measure(const PluginLibrary& library, const AnalyzeOptions& o, const std::vector<float>& signal) {
    // Runs open, then applySettings, then resume, process and suspend, in that order. Outputs are
    // sized to the signal, so the result has numOutputs channels of signal.size() samples.
    PluginInstance plugin = library.instantiate();
    const int outs = plugin.numOutputs();
    if (outs < 1)
        throw HostError(o.plugin, "the plug-in has no outputs");
    // A plug-in that cannot replace its output adds into it instead. BlockProcessor zeroes the
    // outputs first in that mode, and it needs the record's process function.
    const bool accumulate = !plugin.canReplace();
    if (accumulate && !plugin.record().process)
        throw HostError(o.plugin, "the plug-in has no processing function");
    plugin.open(static_cast<float>(o.sampleRate), kBlock);
    applySettings(plugin, o.settings);
    const size_t n = signal.size();
    // Each input channel gets its own copy of the signal. A plug-in with no inputs still gets one
    // channel.
    Channels in(static_cast<size_t>(std::max(1, plugin.numInputs())), signal);
    Channels out(static_cast<size_t>(outs), std::vector<float>(n));
    std::vector<float*> inPtr, outPtr;
    for (auto& c : in)
        inPtr.push_back(c.data());
    for (auto& c : out)
        outPtr.push_back(c.data());
    plugin.resume();
    BlockProcessor(plugin, kBlock, accumulate).process(inPtr.data(), outPtr.data(), static_cast<long long>(n));
    plugin.suspend();
    return out;
}

// Real-to-complex FFT of x, returning n/2 + 1 bins. The input is copied because FFTW may overwrite
// its input array during planning.
std::vector<std::complex<double>> spectrum(const std::vector<double>& x) {
    const int n = static_cast<int>(x.size());
    std::vector<double> in(x);
    std::vector<std::complex<double>> out(static_cast<size_t>(n / 2 + 1));
    // std::complex<double> has the same layout as fftw_complex, which is why the output vector can
    // be passed to FFTW directly.
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), reinterpret_cast<fftw_complex*>(out.data()), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    return out;
}

// Amplitude to dB, with a floor at 1e-12 (-240 dB), so a zero bin gives a finite value rather than
// -infinity.
double db(double linear) { return 20.0 * std::log10(std::max(linear, 1e-12)); }

// Output c's values per FFT bin as a line over frequency, DC left out.
Plot::Series binSeries(size_t c, const std::vector<double>& perBin, double binHz) {
    Plot::Series s = outputSeries(c);
    for (size_t k = 1; k < perBin.size(); ++k) {
        // Bin k lies at k * binHz. For example, bin 1365 at 48 kHz with n = 65536 is about 999.76
        // Hz.
        s.x.push_back(k * binHz);
        s.y.push_back(perBin[k]);
    }
    return s;
}

// Writes to the AtomicFile's temporary path. The final path changes only through commit, and only
// when both the stream and its close report no error.
class CsvFile {
public:
    explicit CsvFile(const std::string& path) : file_(path) {
        out_ = std::fopen(file_.tempPath().c_str(), "w");
        if (!out_)
            throw HostError(path, "cannot write");
    }
    ~CsvFile() {
        if (out_)
            std::fclose(out_);
    }
    FILE* get() { return out_; }
    void commit() {
        // ferror is checked before fclose, because the FILE may not be used once it is closed.
        // Clearing out_ keeps the destructor from closing the stream a second time.
        bool ok = std::ferror(out_) == 0;
        ok = std::fclose(out_) == 0 && ok;
        out_ = nullptr;
        if (!ok)
            throw HostError(file_.finalPath(), "write error");
        file_.commit();
    }

private:
    AtomicFile file_;
    FILE* out_ = nullptr;
};

// One row per FFT bin above DC: the frequency, then every output's value.
void writeBinCsv(const std::string& path, const char* unit, int decimals,
                 const std::vector<std::vector<double>>& perOutput, double binHz) {
    CsvFile csv(path);
    std::fprintf(csv.get(), "frequency_hz");
    for (size_t c = 0; c < perOutput.size(); ++c)
        std::fprintf(csv.get(), ",output%zu_%s", c + 1, unit);
    std::fprintf(csv.get(), "\n");
    // The row count comes from output 1. The other outputs are assumed to have the same number of
    // bins, because every channel comes from one FFT size.
    for (size_t k = 1; k < perOutput[0].size(); ++k) {
        std::fprintf(csv.get(), "%.6f", k * binHz);
        for (const auto& values : perOutput)
            std::fprintf(csv.get(), ",%.*f", decimals, values[k]);
        std::fprintf(csv.get(), "\n");
    }
    csv.commit();
}

// Builds the plot subtitle, for example "at 48000 Hz, program 2, cutoff=0.5". The program appears
// only when it is 0 or more.
std::string settingsText(const AnalyzeOptions& o) {
    std::string s = "at " + std::to_string(o.sampleRate) + " Hz";
    if (o.settings.program >= 0)
        s += ", program " + std::to_string(o.settings.program);
    for (const ParamAssignment& a : o.settings.params) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "=%g", static_cast<double>(a.value));
        s += ", " + a.name + buf;
    }
    return s;
}

// Smallest power of two that is not below n. For example, 48000 * 1.2 = 57600 gives 65536.
int powerOfTwoAtLeast(double n) {
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

void magnitudeResponse(const PluginLibrary& library, const AnalyzeOptions& o, const std::string& dir) {
    // More than one second of impulse response at any rate, rounded up to a power of two for the
    // FFT. At 48 kHz, n = 65536 and binHz is about 0.732 Hz.
    const int n = powerOfTwoAtLeast(o.sampleRate * 1.2);
    std::vector<float> impulse(static_cast<size_t>(n));
    impulse[0] = static_cast<float>(kImpulseLevel);
    const Channels out = measure(library, o, impulse);
    const double binHz = double(o.sampleRate) / n;

    std::vector<std::vector<double>> mag;
    for (const auto& ch : out) {
        std::vector<double> x(ch.begin(), ch.end());
        auto X = spectrum(x);
        std::vector<double> m(X.size());
        for (size_t k = 0; k < X.size(); ++k)
            m[k] = db(std::abs(X[k]) / kImpulseLevel);
        mag.push_back(std::move(m));
    }
    writeBinCsv(dir + "/magnitude.csv", "db", 6, mag, binHz);

    // The top of the y axis uses only bins at 10 Hz and above, the part that is plotted.
    double top = -200;
    for (const auto& m : mag)
        for (size_t k = 1; k < m.size(); ++k)
            if (k * binHz >= 10)
                top = std::max(top, m[k]);
    // The loudest bin plus 3 dB, rounded up to a multiple of 6, and never below 6. For example, a
    // top of 2.5 dB gives 6 and a top of 10 dB gives 18. The range below the top is always 78 dB.
    const double yMax = std::max(6.0, std::ceil((top + 3) / 6) * 6);
    Plot plot("Magnitude response (impulse response)", "frequency (Hz)", "magnitude (dB)");
    plot.setSubtitle(settingsText(o));
    plot.setX(10, o.sampleRate / 2.0, true);
    plot.setY(yMax - 78, yMax);
    for (size_t c = 0; c < mag.size(); ++c)
        plot.add(binSeries(c, mag[c], binHz));
    plot.writePng(dir + "/magnitude.png");
}

void transferCurve(const PluginLibrary& library, const AnalyzeOptions& o, const std::string& dir) {
    // Slow enough that a filter passes it as the level it is.
    const size_t n = static_cast<size_t>(o.sampleRate) * 2;
    std::vector<float> ramp(n);
    for (size_t i = 0; i < n; ++i)
        ramp[i] = static_cast<float>(-1.0 + 2.0 * double(i) / double(n - 1));
    const Channels out = measure(library, o, ramp);
    // Thins the CSV and the plot to about 4000 points. At 48 kHz, step = 24.
    const size_t step = std::max<size_t>(1, n / 4000);

    CsvFile csv(dir + "/transfer.csv");
    std::fprintf(csv.get(), "input");
    for (size_t c = 0; c < out.size(); ++c)
        std::fprintf(csv.get(), ",output%zu", c + 1);
    std::fprintf(csv.get(), "\n");
    for (size_t i = 0; i < n; i += step) {
        std::fprintf(csv.get(), "%.6f", static_cast<double>(ramp[i]));
        for (const auto& ch : out)
            std::fprintf(csv.get(), ",%.6f", static_cast<double>(ch[i]));
        std::fprintf(csv.get(), "\n");
    }
    csv.commit();

    // Starts at 1 so the axis always shows the full -1..1 input range. Non-finite outputs are
    // skipped, and the limit is capped at 100 before rounding up to a quarter. For example, a peak
    // of 1.3 gives a limit of 1.5.
    double peak = 1.0;
    for (const auto& ch : out)
        for (float v : ch)
            if (std::isfinite(v))
                peak = std::max(peak, static_cast<double>(std::fabs(v)));
    const double yLim = std::ceil(std::min(peak, 100.0) * 4) / 4;
    Plot plot("Transfer curve (slow ramp from -1 to 1)", "input level", "output level");
    plot.setSubtitle(settingsText(o));
    plot.setX(-1, 1, false);
    plot.setY(-yLim, yLim);
    // Grey diagonal showing unity gain, as a reference for the outputs.
    plot.add({{-1, 1}, {-1, 1}, "unity", 0.65, 0.65, 0.65});
    for (size_t c = 0; c < out.size(); ++c) {
        Plot::Series s = outputSeries(c);
        for (size_t i = 0; i < n; i += step) {
            s.x.push_back(ramp[i]);
            s.y.push_back(out[c][i]);
        }
        plot.add(std::move(s));
    }
    plot.writePng(dir + "/transfer.png");
}

struct Harmonic {
    double hz;
    std::vector<double> dbfs;  // per output
};

// Returns THD of output 1 in percent, or a negative value without a
// fundamental to measure against.
double harmonicSpectrum(const PluginLibrary& library, const AnalyzeOptions& o, const std::string& dir) {
    const int n = powerOfTwoAtLeast(o.sampleRate * 1.2);
    // Half a second of sine runs through first so transients die out. Only the n samples after it
    // are analysed.
    const size_t settle = static_cast<size_t>(o.sampleRate / 2);
    // The nearest frequency with a whole number of periods in the window,
    // so every harmonic sits on a bin.
    const int bin = static_cast<int>(std::lround(1000.0 * n / o.sampleRate));
    const double hz = double(bin) * o.sampleRate / n;
    std::vector<float> sine(settle + static_cast<size_t>(n));
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(kSineLevel * std::sin(2 * kPi * double(bin) * double(i) / n));
    const Channels out = measure(library, o, sine);

    // Blackman-Harris: side lobes below -92 dB, so the harmonics stand clear.
    std::vector<double> window(static_cast<size_t>(n));
    // windowSum is the window's coherent gain. Scaling by 2 / windowSum turns a sine's peak bin
    // back into its amplitude, so the 0.5 sine reads about -6.02 dBFS.
    double windowSum = 0;
    for (int i = 0; i < n; ++i) {
        double t = 2 * kPi * i / n;
        window[static_cast<size_t>(i)] = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        windowSum += window[static_cast<size_t>(i)];
    }
    std::vector<std::vector<double>> level;  // dBFS of a sine, per output and bin
    std::vector<std::vector<double>> power;  // per output and harmonic
    // Half-width in bins of the window's main lobe. The power of each harmonic is summed over bins
    // h * bin ± 4, which catches leakage within that range.
    const int lobe = 4;
    for (const auto& ch : out) {
        std::vector<double> x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            x[static_cast<size_t>(i)] = ch[settle + static_cast<size_t>(i)] * window[static_cast<size_t>(i)];
        auto X = spectrum(x);
        std::vector<double> l(X.size());
        for (size_t k = 0; k < X.size(); ++k)
            l[k] = db(2.0 * std::abs(X[k]) / windowSum);
        std::vector<double> p;
        // Harmonics stop at 10 or below Nyquist, whichever comes first. At 48 kHz all ten fit,
        // since 10 * 999.76 is under 24000.
        for (int h = 1; h <= kHarmonics && double(h) * hz < o.sampleRate / 2.0; ++h) {
            double sum = 0;
            for (int k = h * bin - lobe; k <= h * bin + lobe; ++k)
                if (k > 0 && k < static_cast<int>(X.size()))
                    sum += std::norm(X[static_cast<size_t>(k)]);
            p.push_back(sum);
        }
        level.push_back(std::move(l));
        power.push_back(std::move(p));
    }
    // p[0] is the power of the fundamental and the rest are harmonics 2 and up. THD is sqrt(sum of
    // the rest / fundamental) * 100. If the fundamental's power is 1e-20 or less, the result is
    // -1, which is the "n/a" marker used below.
    auto thdOf = [&](const std::vector<double>& p) {
        double rest = 0;
        for (size_t h = 1; h < p.size(); ++h)
            rest += p[h];
        return p[0] > 1e-20 ? 100.0 * std::sqrt(rest / p[0]) : -1.0;
    };
    const double thd = thdOf(power[0]);
    const double binHz = double(o.sampleRate) / n;

    writeBinCsv(dir + "/spectrum.csv", "dbfs", 4, level, binHz);

    // Each harmonic's level from the power summed over the window's main
    // lobe: a sine of amplitude A leaves A^2/4 * n * sum(w^2) there.
    double windowPower = 0;
    for (double w : window)
        windowPower += w * w;
    // Inverts the main-lobe power A^2 / 4 * n * sum(w^2) back to A^2. 10 * log10 of that is the
    // amplitude in dBFS, with a floor of -240 dB.
    auto harmonicDbfs = [&](double p) { return 10 * std::log10(std::max(4 * p / (n * windowPower), 1e-24)); };
    CsvFile hcsv(dir + "/harmonics.csv");
    std::fprintf(hcsv.get(), "harmonic,frequency_hz");
    for (size_t c = 0; c < power.size(); ++c)
        std::fprintf(hcsv.get(), ",output%zu_dbfs", c + 1);
    std::fprintf(hcsv.get(), "\n");
    std::vector<double> hx, hy;
    for (size_t h = 0; h < power[0].size(); ++h) {
        std::fprintf(hcsv.get(), "%zu,%.4f", h + 1, hz * double(h + 1));
        for (size_t c = 0; c < power.size(); ++c)
            std::fprintf(hcsv.get(), ",%.3f", harmonicDbfs(power[c][h]));
        std::fprintf(hcsv.get(), "\n");
        hx.push_back(hz * double(h + 1));
        // The marker sits on the exact bin of the harmonic in output 1's per-bin level, so it
        // lands on the plotted line.
        hy.push_back(level[0][static_cast<size_t>(bin) * (h + 1)]);
    }
    if (thd < 0)
        std::fprintf(hcsv.get(), "# THD output 1: n/a\n");
    else
        std::fprintf(hcsv.get(), "# THD output 1: %.6g %%\n", thd);
    hcsv.commit();

    char title[160];
    if (thd < 0)
        std::snprintf(title, sizeof title, "Harmonic spectrum of a 1 kHz sine at -6 dBFS: no fundamental, THD n/a");
    else
        std::snprintf(title, sizeof title, "Harmonic spectrum of a 1 kHz sine at -6 dBFS: THD %.3g %% (%.1f dB)", thd,
                      db(thd / 100));
    Plot plot(title, "frequency (Hz)", "level (dBFS)");
    plot.setSubtitle(settingsText(o));
    plot.setX(20, o.sampleRate / 2.0, true);
    plot.setY(-150, 6);
    for (size_t c = 0; c < level.size(); ++c)
        plot.add(binSeries(c, level[c], binHz));
    Plot::Series marks{hx, hy, "harmonics", 0.85, 0.1, 0.1};
    marks.markers = true;
    plot.add(std::move(marks));
    plot.writePng(dir + "/harmonics.png");
    return thd;
}

}  // namespace

void analyze(const AnalyzeOptions& o) {
    std::error_code ec;
    // Uses the error_code overload so a failure becomes a HostError naming the folder. A path that
    // exists but is not a folder is reported too.
    std::filesystem::create_directories(o.outDir, ec);
    if (ec || !std::filesystem::is_directory(o.outDir))
        throw HostError(o.outDir, "cannot create folder: " + (ec ? ec.message() : std::string("not a folder")));
    PluginLibrary library(o.plugin);
    {
        // Check names and values once, before any file is written.
        PluginInstance probe = library.instantiate();
        probe.open(static_cast<float>(o.sampleRate), kBlock);
        applySettings(probe, o.settings);
    }
    magnitudeResponse(library, o, o.outDir);
    transferCurve(library, o, o.outDir);
    const double thd = harmonicSpectrum(library, o, o.outDir);
    // Runs after the last Plot has written its PNG. Font caches are freed only once all drawing is
    // over.
    Plot::releaseFontCaches();
    if (o.quiet)
        return;
    std::printf("magnitude response  %s/magnitude.png  (data: magnitude.csv)\n", o.outDir.c_str());
    std::printf("transfer curve      %s/transfer.png  (data: transfer.csv)\n", o.outDir.c_str());
    std::printf("harmonic spectrum   %s/harmonics.png  (data: spectrum.csv, harmonics.csv)\n", o.outDir.c_str());
    if (thd < 0)
        std::printf("THD at 1 kHz, -6 dBFS: n/a (no fundamental at the output)\n");
    else
        std::printf("THD at 1 kHz, -6 dBFS: %.3g %% (%.1f dB)\n", thd, db(thd / 100));
}
