#include "midi/MidiSchedule.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// Beyond any render: keeps absurd files (a day per tick) from overflowing.
constexpr long long kFarFrame = std::numeric_limits<long long>::max() / 4;
constexpr uint32_t kDefaultTempo = 500000;  // 120 quarter notes a minute
// Keeps 2 * fraction * rate + denominator within 63 bits.
constexpr int kMaxRate = 100000000;

// Seconds per tick is perTick / denominator. With metric time perTick is
// the tempo in microseconds per quarter note and changes with it; SMPTE
// time is fixed and ignores tempo changes. The denominator stays below
// 2^35 (32767 ticks a quarter times a million).
struct TickLength {
    long long denominator;
    uint32_t fixedPerTick;  // 0: follows the tempo
};

TickLength tickLength(uint16_t division) {
    if (!(division & 0x8000))
        return {static_cast<long long>(division) * 1000000, 0};
    const int fps = -static_cast<int8_t>(division >> 8), ticksPerFrame = division & 0xFF;
    if (fps == 29)  // 30 drop-frame: 30000/1001 frames per second
        return {30000LL * ticksPerFrame, 1001};
    return {static_cast<long long>(fps) * ticksPerFrame, 1};
}

// Walks the tempo map forwards, keeping the instant exact as whole
// seconds and a fraction over the denominator; ticks must come in rising
// order. 64-bit integers suffice: files hold below 2^54 ticks.
class TickClock {
public:
    TickClock(const MidiFile& file, int sampleRate)
        : length_(tickLength(file.division)), rate_(sampleRate), tempos_(file.tempos) {
        std::stable_sort(tempos_.begin(), tempos_.end(),
                         [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    }

    long long frameAt(long long tick) {
        while (next_ < tempos_.size() && tempos_[next_].tick <= tick) {
            advance(tempos_[next_].tick);
            tempo_ = tempos_[next_++].microsPerQuarter;
        }
        advance(tick);
        if (seconds_ > (kFarFrame - rate_) / rate_)
            return kFarFrame;
        // floor((seconds + fraction / denominator) * rate + 1/2)
        const long long d = length_.denominator;
        return seconds_ * rate_ + (2 * fraction_ * rate_ + d) / (2 * d);
    }

private:
    void advance(long long tick) {
        const long long perTick = length_.fixedPerTick ? length_.fixedPerTick : tempo_;
        const long long d = length_.denominator, ticks = tick - tick_;
        const long long part = ticks % d * perTick + fraction_;
        seconds_ += ticks / d * perTick + part / d;
        fraction_ = part % d;
        tick_ = tick;
    }

    TickLength length_;
    long long rate_;
    std::vector<TempoChange> tempos_;
    size_t next_ = 0;
    uint32_t tempo_ = kDefaultTempo;
    long long tick_ = 0;
    long long seconds_ = 0, fraction_ = 0;  // the instant of tick_
};

}  // namespace

MidiSchedule scheduleMidi(const MidiFile& file, int sampleRate) {
    if (sampleRate < 1 || sampleRate > kMaxRate)
        throw std::invalid_argument("MIDI at a sample rate of " + std::to_string(sampleRate) + " Hz");
    std::vector<MidiMessage> messages = file.messages;
    std::stable_sort(messages.begin(), messages.end(),
                     [](const MidiMessage& a, const MidiMessage& b) { return a.tick < b.tick; });
    MidiSchedule schedule;
    schedule.events.reserve(messages.size());
    TickClock clock(file, sampleRate);
    for (const MidiMessage& m : messages)
        schedule.events.push_back({clock.frameAt(m.tick), {m.data[0], m.data[1], m.data[2]}});
    schedule.endFrame = clock.frameAt(std::max(file.endTick, messages.empty() ? 0 : messages.back().tick));
    return schedule;
}
