// Presets: what is saved comes back, chunks byte for byte, and a damaged
// or foreign file is refused with a clear line.
#include <cstring>

#include "HostTestSupport.h"
#include "Parameters.h"

namespace {

using PresetTest = HostTest;
using Bytes = std::vector<unsigned char>;

// Reads the whole file as raw bytes; an empty result (file missing or empty) is recorded as a
// non-fatal failure, and the empty vector is still returned, so any later byte comparison fails as
// well.
Bytes readBytes(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    Bytes b(std::istreambuf_iterator<char>(in), {});
    if (b.empty())
        ADD_FAILURE() << p << ": missing or empty";
    return b;
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the next fxhost run reads it.
void writeBytes(const std::string& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The file layout written out by hand, big-endian, so the host's own
// writer is checked against it rather than against itself.
struct Layout {
    // Bytes in the order they were appended; every builder method appends and returns *this so
    // calls chain.
    Bytes b;
    Layout& code(const char* c) { return raw(c, 4); }
    // Big-endian by shifting 24, 16, 8 and 0, so 3 becomes 00 00 00 03; going through uint32_t
    // makes a negative value come out in two's complement, -1 as ff ff ff ff.
    Layout& i32(int32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> s));
        return *this;
    }
    // Writes the float's bit pattern, copied through memcpy, as a big-endian integer: 0.5f becomes
    // 3f 00 00 00.
    Layout& f32(float f) {
        int32_t v;
        std::memcpy(&v, &f, 4);
        return i32(v);
    }
    // Copies bytes unchanged, with no byte-order conversion; chunkProgram relies on this to put
    // Level into the chunk in host order.
    Layout& raw(const void* p, size_t n) {
        b.insert(b.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
        return *this;
    }
    Layout& zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    // Fills the 28-byte name field: the text, then zeros up to 28, so "x" is one byte followed by
    // 27 zeros.
    Layout& name(const std::string& s) { return raw(s.data(), s.size()).zeros(28 - s.size()); }
    // 'CcnK' and the byte size of everything after it.
    Bytes file() const {
        // The size field counts only the body, not the 8 bytes of 'CcnK' and size, so the file is
        // 8 + b.size() bytes long.
        Layout f;
        f.code("CcnK").i32(static_cast<int32_t>(b.size())).raw(b.data(), b.size());
        return f.b;
    }
};

// An opaque-chunk program file: the kind at byte 8, the plug-in ID at byte 16, the name from byte
// 28, the chunk size at byte 56 and the chunk from byte 60. The damaged-file cases patch these
// offsets, and with "state" the file is 60 + 4 + 5 = 69 bytes.
Bytes chunkProgram(float level, const std::string& opaque, const char* id = "Chnk") {
    Layout l;
    // 'FPCh', format version 1, plug-in ID, plug-in version 3, 3 parameters, then the 28-byte
    // name.
    l.code("FPCh").i32(1).code(id).i32(3).i32(3).name("Bright lead");
    // The chunk is Level's raw float followed by the opaque bytes; the chunk plug-in scales its
    // output by that Level, as the chunk round-trip and chain tests show.
    l.i32(static_cast<int32_t>(4 + opaque.size())).raw(&level, 4).raw(opaque.data(), opaque.size());
    return l.file();
}

// Rendering with settings given on the command line must give the same samples as saving those
// settings to a file and rendering with only that file.
TEST_F(PresetTest, SavedSettingsRenderTheSameWhenLoaded) {
    writeSound(path("in.wav"), testSignal(2, 6000));
    const std::vector<std::string> settings = {"--program", "3",
                                               "--param",   "Filter Type=band pass",
                                               "--param",   "Cutoff=1000 Hz",
                                               "--param",   "Disto Type=fuzz exp",
                                               "--param",   "Threshold=raw:0.4"};
    // Appends the shared settings after the command's own arguments, so every run gets the same
    // program and parameters.
    auto withSettings = [&](std::vector<std::string> args) {
        args.insert(args.end(), settings.begin(), settings.end());
        return args;
    };
    ASSERT_EQ(run(withSettings({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("direct.wav"), "-q"})).status, 0);
    // Samples, not file bytes: a float WAV's peak chunk carries a time stamp.
    const std::vector<float> direct = readSound(path("direct.wav")).samples;
    // The same check, once for a single-program file and once for a bank.
    for (const char* file : {"p.fxp", "b.fxb"}) {
        RunResult r = run(withSettings({"save-preset", VEVARA_PLUGIN_PATH, path(file)}));
        ASSERT_EQ(r.status, 0) << r.err;
        // Only --preset is given here, so program 3 and all four parameters must come from the
        // file.
        r = run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("loaded.wav"), "-q", "--preset", path(file)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readSound(path("loaded.wav")).samples, direct) << file;
    }
    // The bank keeps every program and which one was current.
    RunResult r = run({"info", VEVARA_PLUGIN_PATH, "--json", "--preset", path("b.fxb")});
    // Program 3 is the current program because the settings above selected it before saving.
    EXPECT_NE(r.out.find("\"currentProgram\": 3"), std::string::npos) << r.out;
    // Preset, then program, then parameters.
    r = run({"info", VEVARA_PLUGIN_PATH, "--json", "--preset", path("p.fxp"), "--param", "Cutoff=0.25"});
    // The later --param overrides the preset's 1000 Hz Cutoff (0.25 shows as 766), while Disto
    // Type keeps the value the preset stored.
    EXPECT_NE(r.out.find("\"display\": \"766\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"display\": \"fuzz exp\""), std::string::npos) << r.out;
}

// The host's program and bank files are compared byte for byte with files assembled by hand from
// the Layout builder.
TEST_F(PresetTest, ParameterFilesHaveTheDocumentedLayout) {
    RunResult r = run({"save-preset", VEVARA_PLUGIN_PATH, path("p.fxp"), "--program", "2", "--param", "Gain=raw:1"});
    ASSERT_EQ(r.status, 0) << r.err;
    Layout program;
    // 'FxCk', format version 1, ID 'Zr58', plug-in version 1, the parameter count, then program
    // 2's default name.
    program.code("FxCk").i32(1).code("Zr58").i32(1).i32(parameterCount).name("Init 2");
    // Program 2 as it starts, the defaults, with Gain set.
    for (int i = 0; i < parameterCount; ++i)
        program.f32(i == gainIndex ? 1.0f : parameters[i].classicDefault);
    // The whole file is compared, including the 'CcnK' header and its size field.
    EXPECT_EQ(readBytes(path("p.fxp")), program.file());

    r = run({"save-preset", VEVARA_PLUGIN_PATH, path("b.fxb"), "--program", "2", "--param", "Gain=raw:1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes bank = readBytes(path("b.fxb"));
    Layout header;
    // 'FxBk', version 2, ID, plug-in version 1, 16 programs, current program 2, then 124 reserved
    // zeros: 148 body bytes plus 8 header bytes make 156.
    header.code("FxBk").i32(2).code("Zr58").i32(1).i32(16).i32(2).zeros(124);
    const Bytes head = header.file();
    ASSERT_GT(bank.size(), 156u);
    // Bytes 8 onward are compared because the hand-built header's size field counts only these 148
    // bytes, while the real file's size field also counts the program records that follow.
    EXPECT_TRUE(std::equal(head.begin() + 8, head.end(), bank.begin() + 8));
    // Each of the 16 records is a complete program file of the same size, 'CcnK' header included.
    EXPECT_EQ(bank.size(), 156 + 16 * program.file().size());
    // Program 2's record, as the program file has it.
    const Bytes p = program.file();
    // Records follow one another from byte 156, so program 2 starts after two record lengths.
    EXPECT_TRUE(std::equal(p.begin(), p.end(), bank.begin() + 156 + 2 * static_cast<long>(p.size())));
}

TEST_F(PresetTest, ChunksRoundTripByteForByteAndReachThePlugin) {
    Layout bankBody;
    // A chunk bank: 'FBCh', version 2, 'Chnk', version 3, 3 programs, current 2, 124 zeros, a
    // chunk size of 7, then the 7 chunk bytes. The length is given explicitly so the embedded zero
    // byte does not end the chunk.
    bankBody.code("FBCh").i32(2).code("Chnk").i32(3).i32(3).i32(2).zeros(124).i32(7).raw("a\0b\xff\x01xyz", 7);
    // The length 14 keeps the embedded zero byte; a plain C string would stop there.
    const std::pair<const char*, Bytes> files[] = {{"fxp", chunkProgram(0.25f, std::string("opaque\0\xfe state", 14))},
                                                   {"fxb", bankBody.file()}};
    for (const auto& [ext, bytes] : files) {
        writeBytes(path(std::string("in.") + ext), bytes);
        const std::string out = path(std::string("out.") + ext);
        // Loading a file and saving it straight back must reproduce every byte, the opaque chunk
        // included.
        RunResult r = run({"save-preset", CHUNK_PLUGIN, out, "--preset", path(std::string("in.") + ext)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readBytes(out), bytes) << ext;
    }
    // The program chunk carries Level: a quarter of the input comes out.
    const Sound in = testSignal(2, 500);
    writeSound(path("in.wav"), in);
    ASSERT_EQ(run({"render", CHUNK_PLUGIN, path("in.wav"), path("out.wav"), "-q", "--preset", path("in.fxp")}).status,
              0);
    const Sound out = readSound(path("out.wav"));
    ASSERT_EQ(out.samples.size(), in.samples.size());
    for (size_t i = 0; i < in.samples.size(); ++i)
        ASSERT_EQ(out.samples[i], in.samples[i] * 0.25f) << i;
}

TEST_F(PresetTest, EachPluginOfAChainGetsItsOwnPresetAndProgram) {
    writeSound(path("in.wav"), testSignal(2, 3000));
    // A chunk program with Level 0.25 and no opaque bytes after it.
    writeBytes(path("quarter.fxp"), chunkProgram(0.25f, ""));
    // A preset of ours, made from the default program with only Disto Type changed.
    ASSERT_EQ(run({"save-preset", VEVARA_PLUGIN_PATH, path("ours.fxp"), "--param", "Disto Type=fuzz atan"}).status, 0);
    // The reference render: our plug-in alone, with the same preset and the same program.
    RunResult r = run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("alone.wav"), "-q", "--preset",
                       path("ours.fxp"), "--program", "Init 2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // "N:" aims a --preset or --program at the Nth plug-in of the chain; an option without a
    // prefix goes to plug-in 1. Program names are matched without regard to case: "bright lead"
    // selects "Bright lead".
    r = run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("chain.wav"), "--chain", CHUNK_PLUGIN, "--preset",
             "2:" + path("quarter.fxp"), "--program", "2:bright lead", "--preset", "1:" + path("ours.fxp"), "--program",
             "Init 2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nprogram   1: 2 (Init 2)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nprogram   2: 0 (Bright lead)\n"), std::string::npos) << r.out;
    // What each preset set, as the plug-in shows it after loading.
    EXPECT_NE(r.out.find("\npreset    1: " + path("ours.fxp") + " set\n          1: Filter Type = 0 (low pass)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("          1: Disto Type = 0.375 (fuzz atan)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\npreset    2: " + path("quarter.fxp") + " set\n          2: Level = 0.25 (-12.0 dB)\n"),
              std::string::npos)
        << r.out;
    // The chunk plug-in after ours must produce exactly a quarter of ours alone, sample for
    // sample.
    const Sound alone = readSound(path("alone.wav")), chain = readSound(path("chain.wav"));
    ASSERT_EQ(alone.samples.size(), chain.samples.size());
    for (size_t i = 0; i < alone.samples.size(); ++i)
        ASSERT_EQ(chain.samples[i], alone.samples[i] * 0.25f) << i;

    // "1" and "1:2" both address plug-in 1, so this is a usage error (status 2) that names the
    // earlier value.
    r = run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("x.wav"), "--program", "1", "--program", "1:2"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--program 2: one program per plug-in (1 came first)"), std::string::npos) << r.err;
}

TEST_F(PresetTest, ForeignPresetsAreRefusedUnlessForced) {
    ASSERT_EQ(run({"save-preset", VEVARA_PLUGIN_PATH, path("ours.fxp")}).status, 0);
    // A chunk program that claims ID Zr58 while its content is the chunk plug-in's layout.
    writeBytes(path("chunk.fxp"), chunkProgram(0.5f, "", "Zr58"));
    // A mismatched ID is refused with status 2, and the message names both IDs and points to
    // --force.
    RunResult r = run({"info", CHUNK_PLUGIN, "--preset", path("chunk.fxp")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("chunk.fxp: made for plug-in ID Zr58, not this one's Chnk (--force loads it anyway)"),
              std::string::npos)
        << r.err;
    // Here the IDs match, but our plug-in keeps its state in parameters, so the chunk is refused
    // for that reason.
    r = run({"info", VEVARA_PLUGIN_PATH, "--preset", path("chunk.fxp")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("holds a chunk"), std::string::npos) << r.err;
    // A bank of this plug-in with one program record of another.
    Layout bank;
    // A bank header for 'Chnk' with 3 programs and current program 0; the loop then appends three
    // program records, the middle one carrying another ID.
    bank.code("FxBk").i32(2).code("Chnk").i32(3).i32(3).i32(0).zeros(124);
    for (const char* id : {"Chnk", "Zr58", "Chnk"}) {
        Layout program;
        program.code("FxCk").i32(1).code(id).i32(3).i32(3).name("x").f32(0.5f).f32(0.5f).f32(0.5f);
        const Bytes bytes = program.file();
        bank.raw(bytes.data(), bytes.size());
    }
    writeBytes(path("mixed.fxb"), bank.file());
    r = run({"info", CHUNK_PLUGIN, "--preset", path("mixed.fxb")});
    EXPECT_EQ(r.status, 2);
    // The ID of each record inside the bank is checked, not only the bank's own ID.
    EXPECT_NE(r.err.find("mixed.fxb: made for plug-in ID Zr58, not this one's Chnk"), std::string::npos) << r.err;
    // With --force, the same foreign chunk file loads into the chunk plug-in.
    r = run({"info", CHUNK_PLUGIN, "--json", "--preset", path("chunk.fxp"), "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
}

// --force once loaded what it could of them, or dropped a chunk silently.
TEST_F(PresetTest, ContentsThePluginCannotTakeAreRefusedEvenWhenForced) {
    ASSERT_EQ(run({"save-preset", VEVARA_PLUGIN_PATH, path("ours.fxp")}).status, 0);
    ASSERT_EQ(run({"save-preset", VEVARA_PLUGIN_PATH, path("ours.fxb")}).status, 0);
    writeBytes(path("chunk.fxp"), chunkProgram(0.5f, "", "Zr58"));
    writeSound(path("in.wav"), testSignal(2, 100));
    struct Case {
        std::string plugin, preset, message;
    };
    // Our plug-in has 6 parameters and 16 programs, the chunk plug-in 3 of each, so none of these
    // contents fits the target plug-in.
    const Case cases[] = {
        {VEVARA_PLUGIN_PATH, "chunk.fxp", "chunk.fxp: holds a chunk, but the plug-in keeps its state in parameters"},
        {CHUNK_PLUGIN, "ours.fxp", "ours.fxp: holds 6 parameter values, but the plug-in has 3 parameters"},
        {CHUNK_PLUGIN, "ours.fxb", "ours.fxb: holds 16 programs, but the plug-in has 3"},
    };
    for (const Case& c : cases)
        for (const char* force : {"", "--force"}) {
            std::vector<std::string> args = {"render",        c.plugin,   path("in.wav"),
                                             path("out.wav"), "--preset", path(c.preset)};
            // An empty string stands for the run without --force.
            if (*force)
                args.push_back(force);
            const RunResult r = run(args);
            EXPECT_EQ(r.status, 2) << c.preset << " " << force;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.preset << " " << force << "\n" << r.err;
            // The refusal comes before any output is written: out.wav never appears.
            EXPECT_FALSE(fs::exists(path("out.wav")));
        }
}

TEST_F(PresetTest, DamagedFilesAreRefusedWithTheReason) {
    // 69 bytes: the 60 bytes of header and name, the 4-byte Level, and the 5 bytes of "state".
    const Bytes good = chunkProgram(0.5f, "state");
    // Takes the bytes by value and overwrites them at the given offset, so good itself stays
    // intact for the other cases.
    auto with = [](Bytes b, size_t at, std::initializer_list<unsigned char> v) {
        std::copy(v.begin(), v.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    Layout manyPrograms, nanParam, negativeParam, bigParam, hugeCount, pastLast, beforeFirst, recordBeyond, recordShort;
    // 'FxBk' version 1 announcing a million programs, followed by 128 header bytes and no records
    // at all.
    manyPrograms.code("FxBk").i32(1).code("Chnk").i32(3).i32(1000000).zeros(128);
    nanParam.code("FxCk").i32(1).code("Chnk").i32(3).i32(1).name("x").f32(NAN);
    negativeParam.code("FxCk").i32(1).code("Chnk").i32(3).i32(2).name("x").f32(0.5f).f32(-0.5f);
    bigParam.code("FxCk").i32(1).code("Chnk").i32(3).i32(1).name("x").f32(1.5f);
    // 3 programs but current program 3; the valid range is 0..2.
    pastLast.code("FBCh").i32(2).code("Chnk").i32(3).i32(3).i32(3).zeros(124).i32(1).zeros(1);
    beforeFirst.code("FBCh").i32(2).code("Chnk").i32(3).i32(3).i32(-1).zeros(124).i32(1).zeros(1);
    // Program records inside a bank whose sizes lie: beyond the bank, and
    // shorter than the values they announce.
    Layout record;
    // A valid 3-parameter record: 48 bytes up to the end of the name plus 12 bytes of values make
    // a 60-byte body, 68 bytes in all.
    record.code("FxCk").i32(1).code("Chnk").i32(3).i32(3).name("x").f32(0.5f).f32(0.5f).f32(0.5f);
    Bytes lying = record.file();
    // Byte 7 is the low byte of the size field, so the record now announces 64 bytes while only 60
    // follow.
    lying[7] = static_cast<unsigned char>(lying[7] + 4);
    recordBeyond.code("FxBk").i32(1).code("Chnk").i32(3).i32(1).zeros(128).raw(lying.data(), lying.size());
    lying = record.file();
    // 60 - 8 = 52 announced bytes: after the 48 bytes up to the end of the name, 4 remain, room
    // for 1 of the 3 values.
    lying[7] = static_cast<unsigned char>(lying[7] - 8);
    recordShort.code("FxBk").i32(1).code("Chnk").i32(3).i32(1).zeros(128).raw(lying.data(), lying.size());
    // The largest positive count, followed by a single value.
    hugeCount.code("FxCk").i32(1).code("Chnk").i32(3).i32(0x7fffffff).name("x").f32(0.5f);
    struct Case {
        std::string name;
        Bytes bytes;
        std::string message;
    };
    const Case cases[] = {
        {"empty", {}, "not a preset file"},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a preset file"},
        {"cut in the header", Bytes(good.begin(), good.begin() + 40), "truncated: the header announces"},
        {"cut in the chunk",
         with(Bytes(good.begin(), good.end() - 1), 4, {0, 0, 0, static_cast<unsigned char>(good.size() - 9)}),
         "truncated: chunk needs 9 bytes, 8 left"},
        {"size beyond the file", with(good, 4, {0x10, 0, 0, 0}), "truncated: the header announces 268435456 bytes"},
        {"unknown kind", with(good, 8, {'F', 'x', 'Z', 'z'}), "kind 'FxZz'"},
        {"negative chunk size", with(good, 56, {0xff, 0xff, 0xff, 0xf0}), "chunk size is negative"},
        {"unknown version", with(good, 15, {9}), "unsupported program version 9"},
        {"programs without room", manyPrograms.file(), "1000000 programs announced, room for at most 0"},
        {"parameters without room", hugeCount.file(), "2147483647 parameters announced, room for 1"},
        {"not a number", nanParam.file(), "parameter 0 is nan, outside 0..1"},
        {"negative value", negativeParam.file(), "parameter 1 is -0.500000, outside 0..1"},
        {"value above 1", bigParam.file(), "parameter 0 is 1.500000, outside 0..1"},
        {"current program past the last", pastLast.file(), "current program 3 outside 0..2"},
        {"current program negative", beforeFirst.file(), "current program -1 outside 0..2"},
        {"program record beyond the bank", recordBeyond.file(),
         "program 0: truncated: the program announces 64 bytes, 60 follow"},
        {"program record shorter than its values", recordShort.file(),
         "program 0: truncated: 3 parameters announced, room for 1"},
    };
    // A damaged file fails with status 1, unlike the status 2 of a refused one. The error is
    // exactly one line, which must start with "fxhost: <path>: "; rfind at position 0 is the
    // prefix test.
    for (const Case& c : cases) {
        writeBytes(path("bad.fxp"), c.bytes);
        RunResult r = run({"info", CHUNK_PLUGIN, "--preset", path("bad.fxp")});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err.rfind("fxhost: " + path("bad.fxp") + ": ", 0), 0u) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << "\n" << r.err;
    }
}

TEST_F(PresetTest, SavePresetNeedsAPresetNameAndLeavesNothingOnFailure) {
    RunResult r = run({"save-preset", VEVARA_PLUGIN_PATH, path("p.txt")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("p.txt: a preset file ends in .fxp"), std::string::npos) << r.err;
    // An unusable parameter value stops save-preset before anything is written.
    r = run({"save-preset", VEVARA_PLUGIN_PATH, path("p.fxp"), "--param", "Cutoff=1 V"});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(fs::exists(path("p.fxp")));
    // dir is the fixture's scratch directory: neither failed run may leave any file there,
    // temporary or final.
    EXPECT_TRUE(fs::is_empty(dir)) << "a temporary file was left behind";
}

TEST_F(PresetTest, SavePresetNamesTheProgramOrTheBanksCurrentProgram) {
    RunResult r = run({"save-preset", VEVARA_PLUGIN_PATH, path("p.fxp"), "--program", "2", "--name", "Warm pad"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("saved     program 'Warm pad'"), std::string::npos) << r.out;
    const Bytes program = readBytes(path("p.fxp"));
    ASSERT_GT(program.size(), 56u);
    // The name field starts at byte 28; the 8 characters of "Warm pad" are followed by a zero
    // byte.
    EXPECT_EQ(std::string(program.begin() + 28, program.begin() + 36), "Warm pad");
    EXPECT_EQ(program[36], 0);

    ASSERT_EQ(run({"save-preset", VEVARA_PLUGIN_PATH, path("b.fxb"), "--program", "2", "--name", "Warm pad"}).status,
              0);
    // Program records of 80 bytes from byte 156, the name 28 bytes in.
    const Bytes bank = readBytes(path("b.fxb"));
    // With 6 parameters, each record is 48 + 24 + 8 = 80 bytes.
    ASSERT_GT(bank.size(), 156u + 4 * 80);
    // Reads a record's name up to its first zero byte, looking no further than the 28-byte field.
    auto nameAt = [&](size_t index) {
        const auto at = bank.begin() + static_cast<long>(156 + 80 * index + 28);
        return std::string(at, std::find(at, at + 28, 0));
    };
    EXPECT_EQ(nameAt(2), "Warm pad");
    // Only the program that was named changes; the others keep their "Init N" names.
    EXPECT_EQ(nameAt(3), "Init 3");

    // 29 characters is one more than the field holds; this is a usage error, status 2.
    r = run({"save-preset", VEVARA_PLUGIN_PATH, path("long.fxp"), "--name", std::string(29, 'x')});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("longer than the 28 bytes a preset file holds"), std::string::npos) << r.err;
}

// Selecting the default program resets every parameter: a bank must keep
// the current program's edits from before it selected the others.
TEST_F(PresetTest, ABankKeepsTheEditsOfTheCurrentDefaultProgram) {
    // The bank is saved with program 0 current and Cutoff edited; loading it back must show that
    // edit, not program 0's defaults.
    RunResult r = run({"save-preset", VEVARA_PLUGIN_PATH, path("b.fxb"), "--program", "0", "--param", "Cutoff=0.25"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"info", VEVARA_PLUGIN_PATH, "--json", "--preset", path("b.fxb")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"currentProgram\": 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"name\": \"Cutoff\", \"label\": \"Hz\", \"value\": 0.25,"), std::string::npos) << r.out;
}

}  // namespace
