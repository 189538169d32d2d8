#include "audio/FloatWavHeader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "util/HostError.h"

namespace {

// The first LENGTH bytes of the file replaced by HEAD's.
void writeHead(FILE* file, const unsigned char* head, size_t length, const std::string& path) {
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(head, 1, length, file) != length || std::fflush(file) != 0)
        throw HostError(path, "cannot rewrite the WAV header");
}

uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void putLe(unsigned char* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The float sub-format of an extensible chunk.
const unsigned char kFloatGuid[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                      0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint32_t kExtensibleSize = 40, kPlainSize = 18;

// The plain WAV writer leaves out the extension size of a float format
// chunk (16 bytes, not 18), and sox warns about that too. Its header ends in
// a padding chunk before the samples: the format chunk takes two of its
// bytes, the chunks between move up, and no sample moves.
void widenFloatFormatChunk(FILE* file, unsigned char* head, size_t got, const std::string& path) {
    if (le32(head + 16) != 16 || head[20] != 3 || head[21] != 0)
        return;
    const size_t fmtEnd = 12 + 8 + 16;
    size_t at = fmtEnd;
    for (;;) {
        if (at + 8 > got || std::memcmp(head + at, "data", 4) == 0)
            return;
        const uint32_t size = le32(head + at + 4);
        if (at + 8 + size > got)
            return;
        if ((std::memcmp(head + at, "PAD ", 4) == 0 || std::memcmp(head + at, "JUNK", 4) == 0) && size >= 2 &&
            size % 2 == 0)
            break;
        at += 8 + size + (size & 1);
    }
    const uint32_t padSize = le32(head + at + 4);
    const size_t length = at + 8 + padSize;
    std::memmove(head + fmtEnd + 2, head + fmtEnd, at + 8 - fmtEnd);
    putLe(head + 16, kPlainSize, 4);
    putLe(head + fmtEnd, 0, 2);  // no extension
    unsigned char* pad = head + at + 2;
    putLe(pad + 4, padSize - 2, 4);
    std::memset(pad + 8, 0, padSize - 2);
    writeHead(file, head, length, path);
}

bool isExtensibleFloat(const unsigned char* fmt) {
    return std::memcmp(fmt, "fmt ", 4) == 0 && le32(fmt + 4) == kExtensibleSize && fmt[8] == 0xFE && fmt[9] == 0xFF &&
           std::memcmp(fmt + 8 + 24, kFloatGuid, sizeof kFloatGuid) == 0;
}

// The plain float chunk for an extensible one; `out` may be `extensible`.
void putPlainFloat(unsigned char* out, const unsigned char* extensible) {
    std::memmove(out + 8, extensible + 8, 16);  // channels, rate, byte rate, alignment, bits
    std::memcpy(out, "fmt ", 4);
    putLe(out + 4, kPlainSize, 4);
    putLe(out + 8, 3, 2);   // IEEE float
    putLe(out + 24, 0, 2);  // no extension
}

struct Closer {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, Closer>;

// The file opened for rewriting, and its first 16 KiB: the headers fxhost
// patches grow with the channel count, but not past that.
File openHead(const std::string& path, std::vector<unsigned char>& head, size_t& got) {
    File file(std::fopen(path.c_str(), "r+b"));
    if (!file)
        throw HostError(path, "cannot rewrite the WAV header");
    head.assign(16384, 0);
    got = std::fread(head.data(), 1, head.size(), file.get());
    return file;
}

}  // namespace

void plainFloatFormatChunk(const std::string& path) {
    // The padding chunk before the samples grows with the channel count
    // (520 bytes at 64 channels).
    std::vector<unsigned char> buffer;
    size_t got = 0;
    const File file = openHead(path, buffer, got);
    unsigned char* head = buffer.data();
    if (got < 20 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return;
    auto rewrite = [&](size_t length) { writeHead(file.get(), head, length, path); };
    if (std::memcmp(head, "RF64", 4) == 0) {
        // RF64, WAVE, ds64 (readers expect it at its own size: it cannot
        // take the bytes saved), then the format chunk. A JUNK chunk after
        // the plain format chunk fills the rest of the extensible one's place.
        if (std::memcmp(head + 12, "ds64", 4) != 0)
            return;
        const uint32_t ds64 = le32(head + 16);
        const size_t at = 20 + static_cast<size_t>(ds64) + (ds64 & 1);
        if (ds64 > buffer.size() || at + 8 + kExtensibleSize > got || !isExtensibleFloat(head + at))
            return;
        unsigned char* fmt = head + at;
        putPlainFloat(fmt, fmt);
        unsigned char* junk = fmt + 8 + kPlainSize;
        std::memcpy(junk, "JUNK", 4);
        putLe(junk + 4, kExtensibleSize - kPlainSize - 8, 4);
        std::memset(junk + 8, 0, kExtensibleSize - kPlainSize - 8);
        rewrite(at + 8 + kExtensibleSize);
        return;
    }
    if (std::memcmp(head, "RIFF", 4) != 0)
        return;
    if (std::memcmp(head + 12, "fmt ", 4) == 0) {
        widenFloatFormatChunk(file.get(), head, got, path);
        return;
    }
    // Else RIFF, WAVE, then a JUNK chunk directly followed by the format
    // chunk, which grows by the bytes saved.
    if (std::memcmp(head + 12, "JUNK", 4) != 0)
        return;
    const uint32_t junk = le32(head + 16);
    if (junk % 2 != 0 || 20 + junk + 8 + kExtensibleSize > got || !isExtensibleFloat(head + 20 + junk))
        return;
    unsigned char plain[8 + kPlainSize];
    putPlainFloat(plain, head + 20 + junk);
    const uint32_t newJunk = junk + (kExtensibleSize - kPlainSize);
    std::memset(head + 20, 0, junk + 8 + kExtensibleSize);
    putLe(head + 16, newJunk, 4);
    std::memcpy(head + 20 + newJunk, plain, sizeof plain);
    rewrite(20 + junk + 8 + kExtensibleSize);
}

void blankPeakChunk(const std::string& path) {
    // PEAK holds 8 bytes per channel: room for a thousand and more.
    std::vector<unsigned char> buffer;
    size_t got = 0;
    const File file = openHead(path, buffer, got);
    unsigned char* head = buffer.data();
    if (got < 12 || (std::memcmp(head, "RIFF", 4) != 0 && std::memcmp(head, "RF64", 4) != 0) ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return;
    // The chunks before the samples are few and small.
    for (size_t at = 12; at + 8 <= got;) {
        const uint32_t size = le32(head + at + 4);
        if (std::memcmp(head + at, "data", 4) == 0 || at + 8 + size > got)
            return;
        if (std::memcmp(head + at, "PEAK", 4) == 0) {
            std::memcpy(head + at, "JUNK", 4);
            std::memset(head + at + 8, 0, size);
            if (std::fseek(file.get(), static_cast<long>(at), SEEK_SET) != 0 ||
                std::fwrite(head + at, 1, 8 + size, file.get()) != 8 + size || std::fflush(file.get()) != 0)
                throw HostError(path, "cannot rewrite the WAV header");
            return;
        }
        at += 8 + size + (size & 1);
    }
}
