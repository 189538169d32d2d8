/*
 * Null-tests two sound files through libsndfile. compare opens both with Reader, refuses differing
 * channel counts or rates, and turns the tolerance text into a sample value with parseTolerance.
 * diffFiles then reads both files in lockstep chunks and gathers, per channel, the first differing
 * frame, the largest difference and its frame, and the sum of squared differences. compare prints
 * a line per channel plus length and result lines unless quiet, then throws a HostError when the
 * lengths differ or the largest difference exceeds the tolerance.
 */
#include "analysis/Compare.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "util/HostError.h"

namespace {

// Trouble, as cmp has it: status 2.
HostError trouble(const std::string& thing, const std::string& problem) {
    return HostError(thing, problem, ExitCode::usage);
}

// Doubles hold every integer format's samples exactly (32-bit ones too).
class Reader {
public:
    explicit Reader(const std::string& path) : path_(path) {
        // sf_open fills info_ with channels, rate, frame count and format; sf_strerror(nullptr)
        // reports why the last open failed.
        file_ = sf_open(path.c_str(), SFM_READ, &info_);
        if (!file_)
            throw trouble(path, std::string("cannot read sound file: ") + sf_strerror(nullptr));
    }
    ~Reader() { sf_close(file_); }
    // Copies are deleted because each Reader closes its handle in the destructor, so a copy would
    // close it twice.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    long long read(double* frames, long long count) {
        const sf_count_t got = sf_readf_double(file_, frames, count);
        // A short read alone is the end of the file and returns the smaller count; only a set
        // error flag throws.
        if (got < count && sf_error(file_) != SF_ERR_NO_ERROR)
            throw trouble(path_, std::string("read error: ") + sf_strerror(file_));
        return got;
    }
    // One step of its integer format, 0 for float and compressed ones.
    double lsb() const {
        switch (info_.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return 1.0 / 128;
        case SF_FORMAT_PCM_16:
            return 1.0 / 32768;
        case SF_FORMAT_PCM_24:
            return 1.0 / 8388608;
        case SF_FORMAT_PCM_32:
            return 1.0 / 2147483648.0;
        default:
            return 0;
        }
    }
    const SF_INFO& info() const { return info_; }

private:
    std::string path_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
};

struct ChannelDiff {
    double largest = 0, sumSquares = 0;
    // -1 means no difference found yet, and compare reads first < 0 as an identical channel.
    // largest stays 0 when a channel's only differences are in bits, such as -0 against 0.
    long long largestAt = -1, first = -1;
};

// Bit for bit: -0 is not 0, and a NaN equals itself.
uint64_t bitsOf(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Non-positive values, such as a zero RMS, give -inf.
double dbfs(double v) { return v > 0 ? 20.0 * std::log10(v) : -INFINITY; }

// "0.0001 (3.3 LSB, -80.00 dBFS)"
std::string valueText(double v, double lsb) {
    char text[96];
    if (lsb > 0)
        std::snprintf(text, sizeof text, "%.4g (%.6g LSB, %.2f dBFS)", v, v / lsb, dbfs(v));
    else
        std::snprintf(text, sizeof text, "%.4g (%.2f dBFS)", v, dbfs(v));
    return text;
}

// Every channel's differences, the frames past the shorter file's end
// measured against silence.
std::vector<ChannelDiff> diffFiles(Reader& a, Reader& b, int channels, bool& identical) {
    std::vector<ChannelDiff> diff(static_cast<size_t>(channels));
    const long long chunk = 16384;
    std::vector<double> x(static_cast<size_t>(chunk * channels)), y(x.size());
    identical = true;
    for (long long frame = 0;;) {
        // Both files advance by one chunk per pass; once one is exhausted its read returns 0 and
        // only the other supplies frames, until both return 0.
        const long long gotA = a.read(x.data(), chunk), gotB = b.read(y.data(), chunk);
        const long long got = std::max(gotA, gotB);
        if (got == 0)
            return diff;
        // Zeroing past each read's end makes the shorter file's tail compare against silence and
        // keeps the previous chunk's samples out of the comparison.
        std::fill(x.begin() + gotA * channels, x.end(), 0.0);
        std::fill(y.begin() + gotB * channels, y.end(), 0.0);
        for (long long i = 0; i < got; ++i)
            for (int c = 0; c < channels; ++c) {
                const size_t k = static_cast<size_t>(i * channels + c);
                if (bitsOf(x[k]) == bitsOf(y[k]))
                    continue;
                identical = false;
                ChannelDiff& d = diff[static_cast<size_t>(c)];
                const double delta = std::fabs(x[k] - y[k]);
                if (d.first < 0)
                    d.first = frame + i;
                // A NaN delta fails every comparison, so the isnan test is what records it; a
                // later finite delta cannot replace a NaN largest, since delta > NaN is false.
                if (delta > d.largest || std::isnan(delta)) {
                    d.largest = delta;
                    d.largestAt = frame + i;
                }
                d.sumSquares += delta * delta;
            }
        frame += got;
    }
}

}  // namespace

double parseTolerance(const std::string& text, double lsb) {
    std::string t = text;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    std::string unit = end ? end : "";
    // Only leading spaces are dropped: "-120 dB" gives the unit db, while a trailing space leaves
    // an unknown unit.
    unit.erase(0, unit.find_first_not_of(' '));
    // strtod also accepts inf and nan, which the isfinite test turns away.
    if (end == t.c_str() || !std::isfinite(v))
        throw usageError("--tolerance " + text, "not a number (give -120 dB, 0.001 or 2 lsb)");
    // -120 dB, or a bare -120, gives 10^(-120/20) = 1e-6 of full scale; a bare positive number is
    // returned below as a sample value.
    if (unit == "db" || unit == "dbfs" || (unit.empty() && v < 0))
        return std::pow(10.0, v / 20.0);
    if (unit == "lsb") {
        if (lsb <= 0)
            throw usageError("--tolerance " + text, "the files hold float samples: there is no LSB (give dB)");
        // 2 lsb on 16-bit files gives 2/32768, about 6.1e-5.
        return v * lsb;
    }
    if (!unit.empty())
        throw usageError("--tolerance " + text, "unknown unit '" + unit + "' (dB, lsb or none)");
    return v;
}

void compare(const CompareOptions& o) {
    Reader a(o.a), b(o.b);
    const SF_INFO &ia = a.info(), &ib = b.info();
    if (ia.channels != ib.channels)
        throw trouble(o.b, std::to_string(ib.channels) + " channels, " + o.a + " has " + std::to_string(ia.channels));
    if (ia.samplerate != ib.samplerate)
        throw trouble(o.b, std::to_string(ib.samplerate) + " Hz, " + o.a + " has " + std::to_string(ia.samplerate));
    // Files of different integer widths, or any float file, share no single step, so lsb 0 drops
    // the LSB figures and refuses an lsb tolerance.
    const double lsb = a.lsb() == b.lsb() ? a.lsb() : 0;
    const double allowed = o.tolerance.empty() ? 0 : parseTolerance(o.tolerance, lsb);
    bool identical = true;
    const std::vector<ChannelDiff> diff = diffFiles(a, b, ia.channels, identical);
    // The RMS divides by the longer file's frame count, since diffFiles compares that many frames
    // with the shorter file padded by silence.
    const long long frames = std::max<long long>(ia.frames, ib.frames);
    double largest = 0;
    for (size_t c = 0; c < diff.size(); ++c) {
        const ChannelDiff& d = diff[c];
        // A NaN in any channel sticks: std::max(NaN, x) returns its first argument, so later
        // channels keep largest NaN, and the final !(largest <= allowed) test throws for it.
        largest = std::isnan(d.largest) ? NAN : std::max(largest, d.largest);
        if (o.quiet)
            continue;
        if (d.first < 0) {
            std::printf("channel %zu identical\n", c + 1);
            continue;
        }
        std::printf(
            "channel %zu largest difference %s at frame %lld; RMS of the difference %.2f dBFS; "
            "first differing frame %lld\n",
            c + 1, valueText(d.largest, lsb).c_str(), d.largestAt, dbfs(std::sqrt(d.sumSquares / double(frames))),
            d.first);
    }
    const bool sameLength = ia.frames == ib.frames;
    if (!o.quiet) {
        if (!sameLength)
            std::printf("length    %lld frames, %s has %lld\n", static_cast<long long>(ib.frames), o.a.c_str(),
                        static_cast<long long>(ia.frames));
        std::printf("result    %s\n", identical && sameLength ? "bit-identical" : "not bit-identical");
    }
    // Flushed so the report is written out before the error propagates.
    std::fflush(stdout);
    // A length difference throws even within tolerance, before the value check.
    if (!sameLength)
        throw HostError(o.b, "differs from " + o.a + " in length");
    if (!(largest <= allowed))
        throw HostError(o.b, "differs from " + o.a + " by up to " + valueText(largest, lsb) +
                                 (o.tolerance.empty() ? "" : ", more than --tolerance " + o.tolerance));
}
