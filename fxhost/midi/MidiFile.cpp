/*
 * Parses a standard MIDI file held in memory. readHeader checks the MThd chunk and its timing,
 * then parseMidi walks the chunks and hands each MTrk to readTrack, which appends channel messages
 * and tempo changes to the shared MidiFile and returns the tick its track ends at. Every read goes
 * through a Cursor bounded to the current chunk, so a length or count that lies ends in a
 * runtime_error. readMidiFile rewraps that error as a HostError naming the path. Chunks of other
 * types are skipped and do not count toward the header's track count.
 */
#include "midi/MidiFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "util/HostError.h"

namespace {

// Far beyond any song; a bigger file is not worth reading into memory.
constexpr size_t kMaxFileBytes = size_t{64} << 20;

// Each parse error is a runtime_error, so readMidiFile can catch it and add the file name.
[[noreturn]] void fail(const std::string& problem) { throw std::runtime_error(problem); }

// Uppercase with at least two digits: 9 gives "0x09".
std::string hex(unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", value);
    return buf;
}

// Reads within [pos, end) only; every read checks the bound first.
class Cursor {
public:
    Cursor(const std::vector<uint8_t>& bytes, size_t pos, size_t end, std::string where)
        : bytes_(bytes), pos_(pos), end_(end), where_(std::move(where)) {}

    bool atEnd() const { return pos_ >= end_; }
    // Assumes pos_ <= end_; need() checks pos_ > end_ on its own before any read.
    size_t remaining() const { return end_ - pos_; }
    size_t pos() const { return pos_; }
    uint8_t peek() const {
        need(1);
        return bytes_[pos_];
    }
    uint8_t byte() {
        need(1);
        return bytes_[pos_++];
    }
    // Big-endian: the bytes 0x01 0xE0 with count 2 give 480.
    uint32_t big(int count) {
        need(static_cast<size_t>(count));
        uint32_t v = 0;
        for (int i = 0; i < count; ++i)
            v = (v << 8) | bytes_[pos_++];
        return v;
    }
    // At most four bytes of seven bits: below 2^28.
    uint32_t variable() {
        // The start offset is kept for the error message. For example 0x81 0x00 gives (1 << 7) | 0
        // = 128.
        const size_t at = pos_;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return v;
        }
        fail(where_ + "a variable-length number of more than 4 bytes at byte " + std::to_string(at));
    }
    void skip(size_t count) {
        need(count);
        pos_ += count;
    }
    const std::string& where() const { return where_; }

private:
    void need(size_t count) const {
        // Comparing end_ - pos_ with count, not pos_ + count with end_, keeps a huge count taken
        // from the file from wrapping around.
        if (pos_ > end_ || end_ - pos_ < count)
            fail(where_ + "truncated: runs past the end of its chunk at byte " + std::to_string(end_));
    }
    const std::vector<uint8_t>& bytes_;
    size_t pos_, end_;
    std::string where_;
};

// Program change (0xC_) and channel pressure (0xD_) carry one data byte; the other channel
// messages carry two.
int dataBytes(uint8_t status) { return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2; }

// One track chunk's events into `file`; returns the tick it ends at.
long long readTrack(Cursor& c, MidiFile& file) {
    long long tick = 0;
    // 0 means no running status; sysex and meta events reset it.
    uint8_t running = 0;
    while (!c.atEnd()) {
        // Delta times add up to the event's absolute tick.
        tick += c.variable();
        const size_t at = c.pos();
        uint8_t status = c.peek();
        // A status byte is consumed; a data byte is left in place to be read as the first data
        // byte under running status.
        if (status & 0x80)
            c.byte();
        else if (running)
            status = running;
        else
            fail(c.where() + "a data byte without a status (running status unset) at byte " + std::to_string(at));
        if (status < 0xF0) {
            MidiMessage m{tick, {status, 0, 0}};
            for (int i = 0; i < dataBytes(status); ++i) {
                const uint8_t d = c.byte();
                // A byte with its top bit set is refused here, not taken as a new status.
                if (d & 0x80)
                    fail(c.where() + "status " + hex(d) + " where a data byte belongs, at byte " +
                         std::to_string(c.pos() - 1));
                m.data[1 + i] = d;
            }
            running = status;
            file.messages.push_back(m);
        } else if (status == 0xF0 || status == 0xF7) {
            running = 0;
            // A sysex body is skipped by its length; its contents are not kept.
            c.skip(c.variable());
        } else if (status == 0xFF) {
            running = 0;
            const uint8_t type = c.byte();
            const uint32_t length = c.variable();
            // End of track returns at once. Bytes after it are ignored, because parseMidi moves on
            // from the chunk's declared end.
            if (type == 0x2F)
                return tick;
            // Only a Set Tempo of exactly three bytes is kept; any other length is skipped like
            // the other meta events.
            if (type == 0x51 && length == 3)
                file.tempos.push_back({tick, c.big(3)});
            else
                c.skip(length);
        } else {
            fail(c.where() + "status " + hex(status) + " at byte " + std::to_string(at) + " is no file event");
        }
    }
    return tick;  // no end-of-track event: common enough to accept
}

void readHeader(Cursor& c, MidiFile& file) {
    // The size test gives this message, rather than the cursor's truncation message, for a file
    // shorter than four bytes.
    if (c.remaining() < 4 || c.big(4) != 0x4D546864)  // MThd
        fail("not a standard MIDI file (no MThd header)");
    const uint32_t length = c.big(4);
    if (length < 6)
        fail("header chunk of " + std::to_string(length) + " bytes (6 expected)");
    file.format = static_cast<int>(c.big(2));
    file.tracks = static_cast<int>(c.big(2));
    file.division = static_cast<uint16_t>(c.big(2));
    // The bytes of a header chunk longer than 6 are skipped.
    c.skip(length - 6);
    if (file.format == 2)
        fail("type 2 (independent patterns) is not played; type 0 and 1 are");
    if (file.format > 2)
        fail("type " + std::to_string(file.format) + " is no MIDI file type");
    if (file.format == 0 && file.tracks != 1)
        fail("type 0 with " + std::to_string(file.tracks) + " tracks (1 expected)");
    if (file.division & 0x8000) {
        // The high byte is a negative frame rate: 0xE7 as int8_t is -25, so 25 fps; the low byte
        // is ticks per frame.
        const int fps = -static_cast<int8_t>(file.division >> 8);
        if (fps != 24 && fps != 25 && fps != 29 && fps != 30)
            fail("SMPTE time of " + std::to_string(fps) + " frames per second (24, 25, 29 or 30 expected)");
        if ((file.division & 0xFF) == 0)
            fail("SMPTE time with 0 ticks per frame");
    } else if (file.division == 0) {
        fail("0 ticks per quarter note");
    }
}

}  // namespace

MidiFile parseMidi(const std::vector<uint8_t>& bytes) {
    MidiFile file;
    Cursor header(bytes, 0, bytes.size(), "");
    readHeader(header, file);
    size_t pos = header.pos();
    int found = 0;
    // Only MTrk chunks raise `found`, so other chunks are skipped without ending the loop.
    while (found < file.tracks) {
        const std::string where = "track " + std::to_string(found + 1) + ": ";
        // pos never passes bytes.size(), because each chunk's length is checked against what is
        // left before pos advances, so this subtraction cannot wrap.
        if (bytes.size() - pos < 8)
            fail("truncated: the header promises " + std::to_string(file.tracks) + " tracks, the file holds " +
                 std::to_string(found));
        // This cursor reaches to the file's end only to read the 8-byte chunk header.
        Cursor chunk(bytes, pos, bytes.size(), where);
        const uint32_t type = chunk.big(4), length = chunk.big(4);
        pos += 8;
        if (length > bytes.size() - pos)
            fail(where + "the chunk claims " + std::to_string(length) + " bytes, the file has " +
                 std::to_string(bytes.size() - pos) + " left");
        if (type == 0x4D54726B) {  // MTrk; other chunk types are skipped
            // Bounded to the chunk's length, so a track's events cannot read into the next chunk.
            Cursor track(bytes, pos, pos + length, where);
            file.endTick = std::max(file.endTick, readTrack(track, file));
            ++found;
        }
        pos += length;
    }
    return file;
}

MidiFile readMidiFile(const std::string& path) {
    if (std::filesystem::is_directory(path))
        throw HostError(path, "is a folder, not a MIDI file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw HostError(path, "cannot open the MIDI file");
    std::vector<uint8_t> bytes;
    char buf[65536];
    // Reads whole 64 KiB blocks and then the last partial one, which fails the read but leaves
    // gcount above zero.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buf, buf + in.gcount());
        // The check follows each block, so reading stops at most one block past 64 MiB.
        if (bytes.size() > kMaxFileBytes)
            throw HostError(path, "larger than 64 MiB: no MIDI file of a song");
    }
    // bad() tells a read error apart from the end of file that ended the loop.
    if (in.bad())
        throw HostError(path, "cannot read the MIDI file");
    try {
        return parseMidi(bytes);
    } catch (const std::runtime_error& e) {
        throw HostError(path, e.what());
    }
}
