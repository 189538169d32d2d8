/*
 * Draws a 40-column bar with percentage and estimated time left on stderr, overwriting one line
 * with carriage returns. update throttles and defers drawing, finish forces the final 100 %, and
 * clear blanks the line; once cleared, show_ stays false so nothing redraws.
 */
#include "audio/Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr int kWidth = 40;
// Covers the widest line drawn: 1 + 40 + 1 + 1 + 3 + 1 + 12 = 59 columns.
constexpr int kLineWidth = kWidth + 24;
}  // namespace

Progress::Progress(bool enabled, bool forced, long long total)
    : show_(enabled && (forced || ::isatty(2))), forced_(forced), total_(total) {}

void Progress::update(long long done) {
    if (!show_ || total_ <= 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Only a render that takes a while earns a bar.
    if (now - start_ < std::chrono::milliseconds(500) || now - last_ < std::chrono::milliseconds(100))
        return;
    draw(done, now);
}

void Progress::draw(long long done, std::chrono::steady_clock::time_point now) {
    last_ = now;
    const double fraction = std::min(1.0, double(done) / double(total_));
    const int filled = static_cast<int>(kWidth * fraction);
    char eta[32] = "";
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    if (fraction > 0 && fraction < 1) {
        // Remaining time scales elapsed time by the unfinished share: 10 s at 25 % gives 30 s,
        // shown as ETA 0:30.
        const long long left = std::llround(elapsed * (1 - fraction) / fraction);
        std::snprintf(eta, sizeof eta, "  ETA %lld:%02lld", left / 60, left % 60);
    }
    // Padding the ETA to 12 columns overwrites a longer one drawn before.
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%%-12s", filled, "########################################", kWidth - filled,
                 "", static_cast<int>(100.0 * fraction), eta);
    std::fflush(stderr);
    shown_ = true;
}

void Progress::finish() {
    if (show_ && (shown_ || forced_) && total_ > 0)
        draw(total_, std::chrono::steady_clock::now());
    clear();
}

void Progress::clear() {
    show_ = false;
    if (shown_) {
        shown_ = false;
        std::fprintf(stderr, "\r%*s\r", kLineWidth, "");
        std::fflush(stderr);
    }
}
