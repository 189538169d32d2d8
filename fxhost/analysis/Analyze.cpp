/*
 * Implements the analyze command: it drives a plug-in with four test signals and turns its outputs
 * into PNG plots and CSV files. Stimuli builds the stepped-frequency sines, the stepped-level
 * sine, a slow ramp and a steady sine near 1 kHz once; measure runs each through a fresh instance.
 * magnitudeResponse, transferCurve, transferCurveDb and harmonicSpectrum then each write their CSV
 * and PNG through AtomicFile. addOutputs decides which outputs get lines, merging identical ones
 * and naming silent ones in a note, which analyze prints after the file names.
 */
#include "analysis/Analyze.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/Plot.h"
#include "analysis/SineSteps.h"
#include "audio/BlockProcessor.h"
#include "plugin/PluginLibrary.h"
#include "util/AtomicFile.h"
#include "util/HostError.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Frames handed to the plug-in per process call, and the block size it is opened with.
constexpr int kBlock = 512;
constexpr double kSineLevel = 0.5;  // -6 dBFS
// The fundamental plus up to nine overtones, fewer when they would reach Nyquist.
constexpr int kHarmonics = 10;

using Channels = std::vector<std::vector<float>>;

// An empty line for plug-in output c (from 0), in that output's pen.
Plot::Series outputSeries(size_t c) { return {{}, {}, "output " + std::to_string(c + 1), Plot::linePen(c)}; }

// Below -180 dBFS throughout: nothing a plot could show.
bool silent(const std::vector<float>& channel) {
    for (float v : channel)
        if (!(std::fabs(v) < 1e-9f))
            return false;
    return true;
}

// Output numbers (from 0) as "2, 4, 6-18".
std::string outputList(const std::vector<size_t>& outputs) {
    std::string list;
    for (size_t i = 0; i < outputs.size(); ++i) {
        size_t j = i;
        while (j + 1 < outputs.size() && outputs[j + 1] == outputs[j] + 1)
            ++j;
        list += (list.empty() ? "" : ", ") + std::to_string(outputs[i] + 1);
        if (j > i)
            list += (j == i + 1 ? ", " : "-") + std::to_string(outputs[j] + 1);
        i = j;
    }
    return list;
}

// Lines only for the outputs that carry a signal, one line for outputs
// that carry the same (a stereo pair fed one signal would hide one line
// under the other); the legend says how many silent ones were left out
// and which.
std::string addOutputs(Plot& plot, const Channels& out, const std::function<Plot::Series(size_t)>& line) {
    std::vector<size_t> quiet;
    std::vector<std::vector<size_t>> groups;  // outputs drawn as one line
    for (size_t c = 0; c < out.size(); ++c) {
        if (silent(out[c])) {
            quiet.push_back(c);
            continue;
        }
        // Channels are compared sample for sample, so only exactly equal outputs share a line,
        // drawn in the pen of the group's first output.
        auto same = std::find_if(groups.begin(), groups.end(),
                                 [&](const std::vector<size_t>& g) { return out[g[0]] == out[c]; });
        if (same != groups.end())
            same->push_back(c);
        else
            groups.push_back({c});
    }
    for (const std::vector<size_t>& g : groups) {
        Plot::Series s = line(g[0]);
        if (g.size() > 1)
            s.label = "outputs " + outputList(g);
        plot.add(std::move(s));
    }
    if (quiet.empty())
        return "";
    std::string note = std::to_string(quiet.size()) + " silent output" + (quiet.size() == 1 ? "" : "s") +
                       " not shown (" + outputList(quiet) + ")";
    plot.setNote(note);
    return note;
}

// A fresh instance per measurement, so nothing one leaves behind in the
// plug-in colours the next.
Channels measure(const PluginLibrary& library, const AnalyzeOptions& o, const std::vector<float>& signal) {
    const std::unique_ptr<Plugin> instance = library.instantiate();
    Plugin& plugin = *instance;
    const int outs = plugin.numOutputs();
    // These checks run before open, so a refused plug-in is never opened.
    if (outs < 1)
        throw HostError(o.plugin, "the plug-in has no outputs");
    // An instrument or generator makes sound of its own: there is no
    // response to an input to measure, and empty plots would pass for one.
    if (plugin.numInputs() < 1)
        throw HostError(o.plugin,
                        "the plug-in has no audio input, so there is no response to measure "
                        "(render records what it makes)");
    // Without a replacing call the accumulating one is used, which adds to the outputs; out is
    // therefore built zero-filled below.
    const bool accumulate = !plugin.canReplace();
    if (accumulate && !plugin.canAccumulate())
        throw HostError(o.plugin, "the plug-in has no processing function");
    plugin.open(o.sampleRate, kBlock);
    applySettings(plugin, o.settings);
    const size_t n = signal.size();
    // Every input channel carries a copy of the same signal.
    Channels in(static_cast<size_t>(std::max(1, plugin.numInputs())), signal);
    Channels out(static_cast<size_t>(outs), std::vector<float>(n));
    std::vector<float*> inPtr, outPtr;
    for (auto& c : in)
        inPtr.push_back(c.data());
    for (auto& c : out)
        outPtr.push_back(c.data());
    // The whole signal is processed between one resume and one suspend, in kBlock-frame blocks.
    plugin.resume();
    BlockProcessor(plugin, kBlock, accumulate).process(inPtr.data(), outPtr.data(), static_cast<long long>(n));
    plugin.suspend();
    return out;
}

// Floors at 1e-12, so silence gives -240 dB instead of minus infinity.
double db(double linear) { return 20.0 * std::log10(std::max(linear, 1e-12)); }

// Output c's values per FFT bin as a line over frequency, DC left out.
Plot::Series binSeries(size_t c, const std::vector<double>& perBin, double binHz) {
    Plot::Series s = outputSeries(c);
    for (size_t k = 1; k < perBin.size(); ++k) {
        s.x.push_back(k * binHz);
        s.y.push_back(perBin[k]);
    }
    return s;
}

// Writes CSV text into an AtomicFile's temporary path; only commit publishes it, and the
// destructor of an uncommitted CsvFile only closes the stream.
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
    // ",value" with fixed decimals; printf's digit generation took a
    // fifth of an analysis with 64 outputs, to_chars gives the same text.
    void field(double value, int decimals, bool first = false) {
        // 400 characters hold a comma and the fixed form of any finite double, whose integer part
        // has at most 309 digits, with the few decimals used here.
        char buf[400];
        char* p = buf;
        if (!first)
            *p++ = ',';
        p = std::to_chars(p, buf + sizeof buf, value, std::chars_format::fixed, decimals).ptr;
        std::fwrite(buf, 1, static_cast<size_t>(p - buf), out_);
    }
    void endRow() { std::fputc('\n', out_); }
    void commit() {
        bool ok = std::ferror(out_) == 0;
        // fclose runs even after a stream error so the file is always closed; clearing out_ keeps
        // the destructor from closing it again.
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
    // Rows follow output 1's bin count; every output's spectrum has that length since all come
    // from the same FFT size.
    for (size_t k = 1; k < perOutput[0].size(); ++k) {
        csv.field(k * binHz, 6, true);
        for (const auto& values : perOutput)
            csv.field(values[k], decimals);
        csv.endRow();
    }
    csv.commit();
}

std::string settingsText(const AnalyzeOptions& o) {
    const std::string settings = describeSettings(o.settings);
    // For example at 48000 Hz, followed by the plug-in's settings when there are any.
    return "at " + std::to_string(o.sampleRate) + " Hz" + (settings.empty() ? "" : ", " + settings);
}

// Smallest power of two not below n: 48000 * 1.2 = 57600 gives 65536, as does 44100 * 1.2 = 52920.
int powerOfTwoAtLeast(double n) {
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// The three test signals, made once for measuring and for reading back.
struct Stimuli {
    Stimuli(int sampleRate, double levelDb)
        : rate(sampleRate),
          frequencies(frequencySteps(sampleRate, std::pow(10.0, levelDb / 20))),
          levels(levelSteps(sampleRate, 1000, -90, 0)) {
        // Slow enough that a filter passes it as the level it is.
        const size_t n = static_cast<size_t>(rate) * 2;
        ramp.resize(n);
        for (size_t i = 0; i < n; ++i)
            ramp[i] = static_cast<float>(-1.0 + 2.0 * double(i) / double(n - 1));
        // The nearest frequency to 1 kHz with a whole number of periods in
        // the window, so every harmonic sits on a bin.
        sineBin = static_cast<int>(std::lround(1000.0 * fftSize / rate));
        // The settle half second precedes the analysed window so start-up transients fall outside
        // it.
        sine.resize(settle + static_cast<size_t>(fftSize));
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = static_cast<float>(kSineLevel * std::sin(2 * kPi * double(sineBin) * double(i) / fftSize));
    }
    int rate;
    // fftSize and settle are computed from rate, so rate must stay declared above them; the
    // constructor body reads both.
    const int fftSize = powerOfTwoAtLeast(rate * 1.2);
    const size_t settle = static_cast<size_t>(rate / 2);
    int sineBin = 0;
    std::vector<float> ramp, sine;
    SineSteps frequencies, levels;
};

// Each plot returns the note on the outputs it left out, if any.
std::string magnitudeResponse(const AnalyzeOptions& o, const Stimuli& st, const Channels& out, const std::string& dir) {
    const std::vector<SineStep>& steps = st.frequencies.steps;
    std::vector<std::vector<double>> mag;
    for (const auto& ch : out) {
        std::vector<double> m;
        m.reserve(steps.size());
        for (const SineStep& step : steps)
            m.push_back(db(fundamentalAmplitude(ch, step, o.sampleRate) / step.amplitude));
        mag.push_back(std::move(m));
    }
    CsvFile csv(dir + "/magnitude.csv");
    std::fprintf(csv.get(), "frequency_hz");
    for (size_t c = 0; c < out.size(); ++c)
        std::fprintf(csv.get(), ",output%zu_db", c + 1);
    std::fprintf(csv.get(), "\n");
    for (size_t k = 0; k < steps.size(); ++k) {
        csv.field(steps[k].hz, 3, true);
        for (const auto& m : mag)
            csv.field(m[k], 6);
        csv.endRow();
    }
    csv.commit();

    double top = -200;
    for (const auto& m : mag)
        for (double v : m)
            top = std::max(top, v);
    // The axis top is the highest gain plus 3 dB, rounded up to a multiple of 6 and at least 6: a
    // top of 10 dB gives ceil(13 / 6) * 6 = 18, and the axis spans 78 dB below it.
    const double yMax = std::max(6.0, std::ceil((top + 3) / 6) * 6);
    char title[160];
    std::snprintf(title, sizeof title, "Magnitude response: stepped sines at %.1f dBFS, the fundamental at the output",
                  o.levelDb);
    Plot plot(title, "frequency (Hz)", "gain (dB)");
    plot.setSubtitle(settingsText(o));
    plot.setX(10, o.sampleRate / 2.0, true);
    plot.setY(yMax - 78, yMax);
    std::string note = addOutputs(plot, out, [&](size_t c) {
        Plot::Series s = outputSeries(c);
        for (size_t k = 0; k < steps.size(); ++k) {
            s.x.push_back(steps[k].hz);
            s.y.push_back(mag[c][k]);
        }
        return s;
    });
    analysis::writePng(plot, dir + "/magnitude.png");
    return note;
}

// Output level against input level in dB: a compressor's threshold or a
// gate's floor, which a linear axis squeezes into a corner.
std::string transferCurveDb(const AnalyzeOptions& o, const Stimuli& st, const Channels& out, const std::string& dir) {
    const std::vector<SineStep>& steps = st.levels.steps;
    std::vector<std::vector<double>> level;
    for (const auto& ch : out) {
        std::vector<double> l;
        l.reserve(steps.size());
        for (const SineStep& step : steps)
            l.push_back(db(sineEquivalentLevel(ch, step)));
        level.push_back(std::move(l));
    }
    CsvFile csv(dir + "/transfer-db.csv");
    std::fprintf(csv.get(), "input_dbfs");
    for (size_t c = 0; c < out.size(); ++c)
        std::fprintf(csv.get(), ",output%zu_dbfs", c + 1);
    std::fprintf(csv.get(), "\n");
    double top = 0;
    for (size_t k = 0; k < steps.size(); ++k) {
        csv.field(db(steps[k].amplitude), 2, true);
        for (const auto& l : level) {
            csv.field(l[k], 4);
            top = std::max(top, l[k]);
        }
        csv.endRow();
    }
    csv.commit();

    char title[160];
    std::snprintf(title, sizeof title, "Transfer curve in dB: a %.0f Hz sine stepped up 1 dB every 100 ms",
                  steps.front().hz);
    Plot plot(title, "input level (dBFS)", "output level (dBFS, RMS as a sine's peak)");
    plot.setSubtitle(settingsText(o));
    plot.setX(-90, 0, false);
    plot.setY(-96, std::max(6.0, std::ceil(top / 6) * 6));
    // A grey reference line from (-90, -90) to (0, 0), where output equals input.
    plot.add({{-90, 0}, {-90, 0}, "unity", {0.6, 0.6, 0.6, 6}});
    std::string note = addOutputs(plot, out, [&](size_t c) {
        Plot::Series s = outputSeries(c);
        for (size_t k = 0; k < steps.size(); ++k) {
            s.x.push_back(db(steps[k].amplitude));
            s.y.push_back(level[c][k]);
        }
        return s;
    });
    analysis::writePng(plot, dir + "/transfer-db.png");
    return note;
}

std::string transferCurve(const AnalyzeOptions& o, const Stimuli& st, const Channels& out, const std::string& dir) {
    const std::vector<float>& ramp = st.ramp;
    const size_t n = ramp.size();
    // Thins the rows to about 4000: a 2-second ramp at 48000 Hz has 96000 samples, so every 24th
    // is kept.
    const size_t step = std::max<size_t>(1, n / 4000);

    CsvFile csv(dir + "/transfer.csv");
    std::fprintf(csv.get(), "input");
    for (size_t c = 0; c < out.size(); ++c)
        std::fprintf(csv.get(), ",output%zu", c + 1);
    std::fprintf(csv.get(), "\n");
    for (size_t i = 0; i < n; i += step) {
        csv.field(ramp[i], 6, true);
        for (const auto& ch : out)
            csv.field(ch[i], 6);
        csv.endRow();
    }
    csv.commit();

    double peak = 1.0;
    for (const auto& ch : out)
        for (float v : ch)
            if (std::isfinite(v))
                peak = std::max(peak, static_cast<double>(std::fabs(v)));
    // Non-finite samples are skipped, the peak is capped at 100 and rounded up to a quarter: a
    // peak of 1.3 gives ceil(5.2) / 4 = 1.5; starting at 1 keeps the axis at least -1..1.
    const double yLim = std::ceil(std::min(peak, 100.0) * 4) / 4;
    Plot plot("Transfer curve (slow ramp from -1 to 1)", "input level", "output level");
    plot.setSubtitle(settingsText(o));
    plot.setX(-1, 1, false);
    plot.setY(-yLim, yLim);
    plot.add({{-1, 1}, {-1, 1}, "unity", {0.6, 0.6, 0.6, 6}});
    std::string note = addOutputs(plot, out, [&](size_t c) {
        Plot::Series s = outputSeries(c);
        for (size_t i = 0; i < n; i += step) {
            s.x.push_back(ramp[i]);
            s.y.push_back(out[c][i]);
        }
        return s;
    });
    analysis::writePng(plot, dir + "/transfer.png");
    return note;
}

struct Harmonic {
    double hz;
    std::vector<double> dbfs;  // per output
};

// Returns THD of output 1 in percent, or a negative value without a
// fundamental to measure against.
double harmonicSpectrum(const AnalyzeOptions& o, const Stimuli& st, const Channels& out, const std::string& dir,
                        std::string& note) {
    const int n = st.fftSize, bin = st.sineBin;
    const size_t settle = st.settle;
    // The analysed frequency is the bin's exact centre, not 1000 Hz.
    const double hz = double(bin) * o.sampleRate / n;

    // Blackman-Harris: side lobes below -92 dB, so the harmonics stand clear.
    std::vector<double> window(static_cast<size_t>(n));
    double windowSum = 0;
    for (int i = 0; i < n; ++i) {
        double t = 2 * kPi * i / n;
        window[static_cast<size_t>(i)] =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        // windowSum rescales the FFT so that a sine of amplitude A reads as A at its peak bin,
        // through 2 |X| / windowSum.
        windowSum += window[static_cast<size_t>(i)];
    }
    std::vector<std::vector<double>> level;  // dBFS of a sine, per output and bin
    std::vector<std::vector<double>> power;  // per output and harmonic
    // Bins summed on each side of a harmonic to take in the window's main lobe, which spans four
    // bins either side for this window.
    const int lobe = 4;
    for (const auto& ch : out) {
        std::vector<double> x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            x[static_cast<size_t>(i)] = ch[settle + static_cast<size_t>(i)] * window[static_cast<size_t>(i)];
        // The windowed segment skips the first settle samples; x is moved in since realFft takes
        // it by value.
        auto X = analysis::realFft(std::move(x));
        std::vector<double> l(X.size());
        for (size_t k = 0; k < X.size(); ++k)
            l[k] = db(2.0 * std::abs(X[k]) / windowSum);
        std::vector<double> p;
        // Harmonics at or above Nyquist are left out, so p may have fewer than kHarmonics entries.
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
    auto thdOf = [&](const std::vector<double>& p) {
        double rest = 0;
        for (size_t h = 1; h < p.size(); ++h)
            rest += p[h];
        // THD is the root of harmonic power over fundamental power, in percent: harmonics summing
        // to 1e-4 of the fundamental's power give 1 %.
        return p[0] > 1e-20 ? 100.0 * std::sqrt(rest / p[0]) : -1.0;
    };
    // Only output 1 is summarised as a THD figure.
    const double thd = thdOf(power[0]);
    const double binHz = double(o.sampleRate) / n;

    writeBinCsv(dir + "/spectrum.csv", "dbfs", 4, level, binHz);

    // Each harmonic's level from the power summed over the window's main
    // lobe: a sine of amplitude A leaves A^2/4 * n * sum(w^2) there.
    double windowPower = 0;
    for (double w : window)
        windowPower += w * w;
    // Inverts the lobe power: 4p / (n * windowPower) recovers A squared, so 10 log10 of it is 20
    // log10 A; the floor gives -240 dB.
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
        // Markers sit on output 1's level at each harmonic's centre bin.
        hy.push_back(level[0][static_cast<size_t>(bin) * (h + 1)]);
    }
    // The negative sentinel becomes n/a in both the CSV trailer and the title.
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
    // The note reaches the caller through the reference parameter, since the return value carries
    // THD.
    note = addOutputs(plot, out, [&](size_t c) { return binSeries(c, level[c], binHz); });
    Plot::Series marks{hx, hy, "harmonics", Plot::kMarkerPen};
    marks.markers = true;
    plot.add(std::move(marks));
    analysis::writePng(plot, dir + "/harmonics.png");
    return thd;
}

}  // namespace

void analyze(const AnalyzeOptions& o) {
    // Loading the module first means a missing or mismatched module fails before any plug-in is
    // opened.
    analysis::load("analyze");
    const std::unique_ptr<PluginLibrary> library = openPluginLibrary(o.plugin);
    // Every measurement before the folder: a plug-in that fails (or
    // crashes) leaves nothing behind.
    const Stimuli st(o.sampleRate, o.levelDb);
    const Channels frequencies = measure(*library, o, st.frequencies.signal);
    const Channels levels = measure(*library, o, st.levels.signal);
    const Channels ramp = measure(*library, o, st.ramp);
    const Channels sine = measure(*library, o, st.sine);

    std::error_code ec;
    // An existing folder is accepted; a path that exists but is not a folder is refused.
    std::filesystem::create_directories(o.outDir, ec);
    if (ec || !std::filesystem::is_directory(o.outDir))
        throw HostError(o.outDir, "cannot create folder: " + (ec ? ec.message() : std::string("not a folder")));
    const std::string magnitudeNote = magnitudeResponse(o, st, frequencies, o.outDir);
    const std::string transferNote = transferCurve(o, st, ramp, o.outDir);
    transferCurveDb(o, st, levels, o.outDir);
    std::string harmonicsNote;
    const double thd = harmonicSpectrum(o, st, sine, o.outDir, harmonicsNote);
    // Released once the last PNG is written.
    analysis::releaseFontCaches();
    if (o.quiet)
        return;
    // Prefixes a non-empty note with a separator so it reads after the data file names.
    auto also = [](const std::string& note) { return note.empty() ? note : "; " + note; };
    std::printf("magnitude response  %s/magnitude.png  (stepped sines at %.1f dBFS; data: magnitude.csv%s)\n",
                o.outDir.c_str(), o.levelDb, also(magnitudeNote).c_str());
    std::printf("transfer curve      %s/transfer.png, transfer-db.png  (data: transfer.csv, transfer-db.csv%s)\n",
                o.outDir.c_str(), also(transferNote).c_str());
    std::printf("harmonic spectrum   %s/harmonics.png  (data: spectrum.csv, harmonics.csv%s)\n", o.outDir.c_str(),
                also(harmonicsNote).c_str());
    if (thd < 0)
        std::printf("THD at 1 kHz, -6 dBFS: n/a (no fundamental at the output)\n");
    else
        std::printf("THD at 1 kHz, -6 dBFS: %.3g %% (%.1f dB)\n", thd, db(thd / 100));
}
