#include "midi/MidiSchedule.h"

#include <algorithm>
#include <limits>

namespace {

__extension__ typedef __int128 Wide;

// Beyond any render: keeps absurd files (a day per tick) from overflowing.
constexpr long long kFarFrame = std::numeric_limits<long long>::max() / 4;
constexpr uint32_t kDefaultTempo = 500000;  // 120 quarter notes a minute

// Seconds per tick is tickNumerator / denominator. With metric time the
// numerator is the tempo in microseconds per quarter note and changes
// with it; SMPTE time is fixed and ignores tempo changes.
struct TickLength {
    Wide denominator;
    uint32_t fixedNumerator;  // 0: follows the tempo
};

TickLength tickLength(uint16_t division) {
    if (!(division & 0x8000))
        return {Wide(division) * 1000000, 0};
    const int fps = -static_cast<int8_t>(division >> 8), ticksPerFrame = division & 0xFF;
    if (fps == 29)  // 30 drop-frame: 30000/1001 frames per second
        return {Wide(30000) * ticksPerFrame, 1001};
    return {Wide(fps) * ticksPerFrame, 1};
}

// Walks the tempo map forwards; ticks must come in rising order.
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
        // floor(t * rate + 1/2) with t = numerator / denominator
        const Wide frame = (2 * numerator_ * rate_ + length_.denominator) / (2 * length_.denominator);
        return frame > kFarFrame ? kFarFrame : static_cast<long long>(frame);
    }

private:
    void advance(long long tick) {
        const uint32_t perTick = length_.fixedNumerator ? length_.fixedNumerator : tempo_;
        numerator_ += Wide(tick - tick_) * perTick;
        tick_ = tick;
    }

    TickLength length_;
    Wide rate_;
    std::vector<TempoChange> tempos_;
    size_t next_ = 0;
    uint32_t tempo_ = kDefaultTempo;
    long long tick_ = 0;
    Wide numerator_ = 0;  // seconds * denominator up to tick_
};

}  // namespace

MidiSchedule scheduleMidi(const MidiFile& file, int sampleRate) {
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
