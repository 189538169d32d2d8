/*
 * Converts preset files to and from ProgramRecord and BankRecord values in a big-endian layout.
 * Reader walks a byte range, and each record's size field narrows it to a child Reader, so a short
 * or inconsistent file ends in a PresetFormatError naming the field. parsePreset reads either one
 * program, as a parameter list or a chunk, or a bank whose fixed header is followed by a chunk or
 * by nested program records. Writer appends fields in the same order and fills in each size field
 * once the record is complete, so programBytes and bankBytes produce what parsePreset reads.
 */
#include "settings/PresetFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AEffect.h"
#include "util/FourCharText.h"

namespace {

constexpr int32_t kFileMagic = fourCharCode('C', 'c', 'n', 'K');
constexpr int32_t kParamsMagic = fourCharCode('F', 'x', 'C', 'k');
constexpr int32_t kProgramChunkMagic = fourCharCode('F', 'P', 'C', 'h');
constexpr int32_t kBankMagic = fourCharCode('F', 'x', 'B', 'k');
constexpr int32_t kBankChunkMagic = fourCharCode('F', 'B', 'C', 'h');
// Magic, size, kind, version, ID, version, count, name.
constexpr size_t kProgramHeaderBytes = size_t{4} * 7 + kProgramNameBytes;

// Reads big-endian fields from [begin, end) of a buffer; running past the
// end is a truncated file.
class Reader {
public:
    // BEGIN and END are absolute offsets into DATA, so at() of a child reader can be compared
    // directly with its parent's.
    Reader(const uint8_t* data, size_t begin, size_t end, std::string what)
        : data_(data), at_(begin), end_(end), what_(std::move(what)) {}

    size_t left() const { return end_ - at_; }
    size_t at() const { return at_; }
    const std::string& what() const { return what_; }

    void need(size_t bytes, const char* field) const {
        // The comparison is made against left() rather than as at_ + bytes > end_, so a huge count
        // from the file cannot overflow the sum.
        if (bytes > left())
            fail("truncated: " + std::string(field) + " needs " + std::to_string(bytes) + " bytes, " +
                 std::to_string(left()) + " left");
    }
    int32_t int32(const char* field) {
        need(4, field);
        const uint8_t* p = data_ + at_;
        at_ += 4;
        // The bytes are assembled most significant first. For example, 00 00 01 02 reads as 258,
        // and FF FF FF FF reads as -1 after the cast.
        return static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) |
                                    uint32_t{p[3]});
    }
    float float32(const char* field) {
        const uint32_t bits = static_cast<uint32_t>(int32(field));
        float f;
        // memcpy reinterprets the 32 bits as a float without an aliasing cast, keeping the file's
        // IEEE bit pattern intact.
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    std::vector<uint8_t> bytes(size_t n, const char* field) {
        need(n, field);
        std::vector<uint8_t> out(data_ + at_, data_ + at_ + n);
        at_ += n;
        return out;
    }
    void skip(size_t n, const char* field) {
        need(n, field);
        at_ += n;
    }
    // A non-negative count or size.
    size_t count(const char* field) {
        const int32_t v = int32(field);
        // Rejecting negatives here keeps the size_t cast from turning -1 into a huge count.
        if (v < 0)
            fail(std::string(field) + " is negative (" + std::to_string(v) + ")");
        return static_cast<size_t>(v);
    }
    // The byte size after the file magic: the record's extent.
    Reader record(const char* what) {
        const size_t size = count("byte size");
        if (size > left())
            fail("truncated: " + std::string(what) + " announces " + std::to_string(size) + " bytes, " +
                 std::to_string(left()) + " follow");
        // The child shares the parent's label and is limited to the announced size, and the parent
        // moves past the record at once, whatever the child goes on to read.
        Reader inner(data_, at_, at_ + size, what_);
        at_ += size;
        return inner;
    }

    [[noreturn]] void fail(const std::string& problem) const {
        // Messages are prefixed with the reader's label, so a fault inside a bank's third program
        // reads "program 2: ...".
        throw PresetFormatError(what_.empty() ? problem : what_ + ": " + problem);
    }

private:
    const uint8_t* data_;
    size_t at_, end_;
    std::string what_;
};

// The parameter list or chunk after the kind code.
ProgramRecord readProgramBody(Reader& r, int32_t kind) {
    ProgramRecord p;
    p.isChunk = kind == kProgramChunkMagic;
    const int32_t version = r.int32("version");
    if (version != 1 && version != 2)
        r.fail("unsupported program version " + std::to_string(version));
    p.pluginId = r.int32("plug-in ID");
    p.pluginVersion = r.int32("plug-in version");
    p.numParams = static_cast<int32_t>(r.count("parameter count"));
    const std::vector<uint8_t> name = r.bytes(kProgramNameBytes, "program name");
    // strnlen stops at the first zero or at the field's end, so a name that fills every byte is
    // kept whole without a terminator.
    p.name.assign(reinterpret_cast<const char*>(name.data()),
                  strnlen(reinterpret_cast<const char*>(name.data()), kProgramNameBytes));
    if (p.isChunk) {
        p.chunk = r.bytes(r.count("chunk size"), "chunk");
        return p;
    }
    // The check compares against left()/4, so it cannot overflow. For example, 1000 parameters
    // announced with 40 bytes left fails at once with "room for 10".
    if (static_cast<size_t>(p.numParams) > r.left() / 4)
        r.fail("truncated: " + std::to_string(p.numParams) + " parameters announced, room for " +
               std::to_string(r.left() / 4));
    for (int32_t i = 0; i < p.numParams; ++i) {
        const float v = r.float32("parameter");
        // Hosts send 0..1; anything else is damage, and a plug-in may index
        // a table with it.
        if (!(v >= 0.0f && v <= 1.0f))
            r.fail("parameter " + std::to_string(i) + " is " + std::to_string(v) + ", outside 0..1");
        p.params.push_back(v);
    }
    return p;
}

ProgramRecord readProgram(Reader& outer) {
    if (outer.int32("file magic") != kFileMagic)
        outer.fail("not a program record (no 'CcnK')");
    // Everything after the size field is read inside the record's bounds, so a program cannot read
    // into the next one.
    Reader r = outer.record("the program");
    const int32_t kind = r.int32("kind");
    if (kind != kParamsMagic && kind != kProgramChunkMagic)
        r.fail("not a program record (kind '" + fourCharText(kind, '?') + "')");
    return readProgramBody(r, kind);
}

class Writer {
public:
    void int32(int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes_.push_back(static_cast<uint8_t>(u >> shift));
    }
    void float32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        int32(static_cast<int32_t>(u));
    }
    void bytes(const std::vector<uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    void zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    void name(const std::string& text) {
        const size_t n = std::min(text.size(), kProgramNameBytes);
        bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
        zeros(kProgramNameBytes - n);
    }
    size_t size() const { return bytes_.size(); }
    // The byte size field at AT covers everything after it.
    void patchSize(size_t at) {
        // The size excludes the field itself and everything before it. For example, a record
        // starting at 0 and ending at 60 gets 52 when patched at 4.
        const uint32_t size = static_cast<uint32_t>(bytes_.size() - at - 4);
        for (int i = 0; i < 4; ++i)
            bytes_[at + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (24 - 8 * i));
    }
    // The buffer is moved out, leaving this Writer empty.
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

void writeProgram(Writer& w, const ProgramRecord& p) {
    const size_t start = w.size();
    w.int32(kFileMagic);
    // This placeholder is overwritten by patchSize once the body length is known.
    w.int32(0);
    w.int32(p.isChunk ? kProgramChunkMagic : kParamsMagic);
    // The version written is always 1, a value readProgramBody accepts.
    w.int32(1);
    w.int32(p.pluginId);
    w.int32(p.pluginVersion);
    // A chunk record keeps the plug-in's parameter count, while a list records how many values
    // actually follow, so the reader's count always matches the list.
    w.int32(p.isChunk ? p.numParams : static_cast<int32_t>(p.params.size()));
    w.name(p.name);
    if (p.isChunk) {
        w.int32(static_cast<int32_t>(p.chunk.size()));
        w.bytes(p.chunk);
    } else {
        for (float v : p.params)
            w.float32(v);
    }
    w.patchSize(start + 4);
}

}  // namespace

PresetFile parsePreset(const uint8_t* data, size_t size) {
    Reader top(data, 0, size, "");
    // Checking the size first gives the "not a preset file" message for tiny inputs instead of a
    // truncation message.
    if (size < 4 || top.int32("file magic") != kFileMagic)
        top.fail("not a preset file (it does not start with 'CcnK')");
    Reader r = top.record("the header");
    const int32_t kind = r.int32("kind");
    PresetFile file;
    if (kind == kParamsMagic || kind == kProgramChunkMagic) {
        file.program = readProgramBody(r, kind);
        return file;
    }
    if (kind != kBankMagic && kind != kBankChunkMagic)
        r.fail("not a preset file (kind '" + fourCharText(kind, '?') + "')");
    file.isBank = true;
    BankRecord& b = file.bank;
    b.isChunk = kind == kBankChunkMagic;
    b.version = r.int32("version");
    if (b.version != 1 && b.version != 2)
        r.fail("unsupported bank version " + std::to_string(b.version));
    b.pluginId = r.int32("plug-in ID");
    b.pluginVersion = r.int32("plug-in version");
    b.numPrograms = static_cast<int32_t>(r.count("program count"));
    // Only version 2 headers carry a current program; a version 1 bank leaves the field as
    // BankRecord initializes it.
    if (b.version >= 2) {
        b.currentProgram = r.int32("current program");
        // A bank of no programs (one in a chunk of a plug-in without
        // programs) still names program 0.
        const int32_t last = std::max<int32_t>(b.numPrograms, 1) - 1;
        if (b.currentProgram < 0 || b.currentProgram > last)
            r.fail("current program " + std::to_string(b.currentProgram) + " outside 0.." + std::to_string(last));
    }
    // The rest of the fixed header is reserved.
    r.skip(kBankHeaderBytes - r.at(), "bank header");
    if (b.isChunk) {
        b.chunk = r.bytes(r.count("chunk size"), "chunk");
        return file;
    }
    // Each program needs at least kProgramHeaderBytes, so a huge announced count fails here before
    // any program is parsed.
    if (static_cast<size_t>(b.numPrograms) > r.left() / kProgramHeaderBytes)
        r.fail("truncated: " + std::to_string(b.numPrograms) + " programs announced, room for at most " +
               std::to_string(r.left() / kProgramHeaderBytes));
    for (int32_t i = 0; i < b.numPrograms; ++i) {
        // Each program gets a reader over the rest of the bank with its own label. The bank reader
        // then skips by however much the nested record consumed.
        Reader program(data, r.at(), r.at() + r.left(), "program " + std::to_string(i));
        b.programs.push_back(readProgram(program));
        r.skip(program.at() - r.at(), "program");
    }
    return file;
}

std::vector<uint8_t> programBytes(const ProgramRecord& program) {
    Writer w;
    writeProgram(w, program);
    return w.take();
}

std::vector<uint8_t> bankBytes(const BankRecord& b) {
    Writer w;
    w.int32(kFileMagic);
    w.int32(0);
    w.int32(b.isChunk ? kBankChunkMagic : kBankMagic);
    w.int32(b.version);
    w.int32(b.pluginId);
    w.int32(b.pluginVersion);
    w.int32(b.isChunk ? b.numPrograms : static_cast<int32_t>(b.programs.size()));
    // A version 2 bank adds the current program; the zeros that follow pad either version to the
    // fixed header size.
    if (b.version >= 2)
        w.int32(b.currentProgram);
    w.zeros(kBankHeaderBytes - w.size());
    if (b.isChunk) {
        w.int32(static_cast<int32_t>(b.chunk.size()));
        w.bytes(b.chunk);
    } else {
        for (const ProgramRecord& p : b.programs)
            writeProgram(w, p);
    }
    // The bank's size field sits right after the file magic at offset 4, and it covers the nested
    // program records too.
    w.patchSize(4);
    return w.take();
}
