/*
 * Checks the effect's parameters and programs through ClassicHost, whose set, get, display, text
 * and replaced calls write a parameter, read it back, read its texts and render a block of audio.
 * The tests cover the record's shape, the padded parameter names and labels, the display texts at
 * band edges and out-of-range values, the mapping functions cutoffToHz, thresholdToDrive and
 * roundedToString with worked numbers, and how programs store, recall and name their values. The
 * shared defaults table is what a fresh effect or a freshly loaded program shows. Audio is
 * compared by feeding identical noise to two hosts and requiring equal output.
 */
#include <cmath>
#include <limits>

#include "Parameters.h"
#include "support/ClassicHost.h"

namespace {

// Holds each of the six parameters' default value next to the display text it must produce. Both
// arrays are in parameter index order.
struct DefaultState {
    float values[6];
    const char* texts[6];
};
const DefaultState defaults = {{0.0f, 1.0f, 0.7f, 0.0f, 0.0f, 0.5f},
                               {"low pass", "20000", "70", "soft", "0", "0.000000"}};

// The index in each failure message tells which of the six parameters differs.
void expectDefaults(ClassicHost& p) {
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(p.get(i), defaults.values[i]) << "param " << i;
        EXPECT_EQ(p.display(i), defaults.texts[i]) << "param " << i;
    }
}

// A fresh effect starts on program 0 with its fixed name and the default values.
TEST(Record, ShowsTheEffectsIdentityAndShape) {
    ClassicHost p;
    AEffect* e = p.record();
    EXPECT_EQ(e->magic, fourCharCode('V', 's', 't', 'P'));
    EXPECT_EQ(e->uniqueID, fourCharCode('Z', 'r', '5', '8'));
    EXPECT_EQ(e->flags, effFlagsCanMono | effFlagsCanReplacing);
    EXPECT_EQ(e->numPrograms, 16);
    EXPECT_EQ(e->numParams, 6);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(p.program(), 0);
    EXPECT_EQ(p.programName(), "--- Default ---");
    expectDefaults(p);
}

// Names and labels are fixed-width padded texts, so they are compared exactly, spaces included.
TEST(Parameters, NamesAndLabels) {
    const struct {
        const char* name;
        const char* label;
    } expected[] = {{" Filter Type ", "        "}, {" Cutoff ", "   Hz   "},    {" Q Factor ", "   %    "},
                    {" Disto Type ", "        "},  {" Threshold ", "   %    "}, {" Gain ", "   dB   "}};
    ClassicHost p;
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(p.text(effGetParamName, i), expected[i].name);
        EXPECT_EQ(p.text(effGetParamLabel, i), expected[i].label);
    }
}

// Each row is written to a fresh effect, so the selectors start at 1.
TEST(Parameters, DisplayTexts) {
    // The rows pin the band edges: each selector changes at 0.25, 0.5 and 0.75, with the edge
    // itself going to the upper choice (0.2499 low pass, 0.25 high pass). Q is floored at 0.01, so
    // writing 0.0 reads back 0.01 and shows "1". Threshold shows its value times 100, rounded, so
    // 999990 becomes "99999000" and 1e7 is too long. Gain 1.0 shows 6.020599 dB.
    const struct {
        int32_t index;
        float value;
        const char* text;
        float readBack;  // what getParameter returns
    } cases[] = {
        {filterTypeParam, 0.2499f, "low pass", 0.2499f},
        {filterTypeParam, 0.25f, "high pass", 0.25f},
        {filterTypeParam, 0.4999f, "high pass", 0.4999f},
        {filterTypeParam, 0.5f, "band pass", 0.5f},
        {filterTypeParam, 0.75f, "notch", 0.75f},
        {filterTypeParam, 1.0f, "notch", 1.0f},
        {distoTypeParam, 0.0f, "soft", 0.0f},
        {distoTypeParam, 0.25f, "fuzz atan", 0.25f},
        {distoTypeParam, 0.5f, "fuzz exp", 0.5f},
        {distoTypeParam, 0.7499f, "fuzz exp", 0.7499f},
        {distoTypeParam, 0.75f, "anarchik", 0.75f},
        {cutoffParam, 0.0f, "104", 0.0f},
        {cutoffParam, 0.25f, "766", 0.25f},
        {cutoffParam, 0.5f, "2539", 0.5f},
        {cutoffParam, 0.75f, "7286", 0.75f},
        // Outside 0..1 the design and the text use the nearest limit; the
        // raw value is kept.
        {cutoffParam, 1.5f, "20000", 1.5f},
        {cutoffParam, -3.0f, "104", -3.0f},
        {qFactorParam, 0.0f, "1", 0.01f},
        {qFactorParam, 0.01f, "1", 0.01f},
        {qFactorParam, 0.125f, "13", 0.125f},  // 12.5 rounds away from zero
        {qFactorParam, 1.0f, "100", 1.0f},
        {qFactorParam, 1e30f, " Huge!  ", 1e30f},
        {thresholdParam, 0.004f, "0", 0.004f},  // 0.4 rounds to nothing: still a digit
        {thresholdParam, 0.025f, "3", 0.025f},
        {thresholdParam, 0.75f, "75", 0.75f},
        {thresholdParam, -0.5f, "50", -0.5f},  // no sign
        {thresholdParam, 999990.0f, "99999000", 999990.0f},
        {thresholdParam, 1e7f, " Huge!  ", 1e7f},
        {gainParam, 0.0f, "  -oo   ", 0.0f},
        {gainParam, 1.0f, "6.020599", 1.0f},
    };
    for (const auto& c : cases) {
        ClassicHost p;
        p.set(c.index, c.value);
        EXPECT_EQ(p.display(c.index), c.text) << "param " << c.index << " = " << c.value;
        // get returns the raw written value except where readBack says otherwise, which here is
        // only the q factor floor.
        EXPECT_EQ(p.get(c.index), c.readBack) << "param " << c.index << " = " << c.value;
    }
}

// A selector value outside 0..1 keeps the previous choice in the display, while get still returns
// what was written. nextafter gives the first float above 1, so the upper limit is tested tightly.
TEST(Parameters, SelectorOutsideZeroToOneKeepsTheChoiceButStoresTheValue) {
    for (int32_t index : {filterTypeParam, distoTypeParam}) {
        ClassicHost p;
        // 0.6 first picks a choice other than the default, so an unchanged display afterwards
        // shows that the choice was kept.
        p.set(index, 0.6f);
        const std::string chosen = p.display(index);
        for (float outside : {1.5f, -0.1f, std::nextafter(1.0f, 2.0f)}) {
            p.set(index, outside);
            EXPECT_EQ(p.display(index), chosen) << outside;
            EXPECT_EQ(p.get(index), outside);
        }
    }
}

// Indices 6, -1 and 1000 lie outside the six parameters. A write there reads back as 0 and gives
// no name or label.
TEST(Parameters, OutOfRangeIndexChangesNothingAndWritesNothing) {
    ClassicHost p;
    for (int32_t index : {6, -1, 1000}) {
        p.set(index, 0.3f);
        EXPECT_EQ(p.get(index), 0.0f);
        EXPECT_EQ(p.text(effGetParamName, index), std::nullopt);
        EXPECT_EQ(p.text(effGetParamLabel, index), std::nullopt);
        EXPECT_EQ(p.display(index), "<untouched>");
    }
    // None of the stray writes may reach the real parameters.
    expectDefaults(p);
}

// NaN and both infinities, written to every parameter, are dropped. Values, texts and audio stay
// as they were before.
TEST(Parameters, NonFiniteValuesAreIgnored) {
    const float nonFinite[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
    const Stereo in = noise(256, 7);
    // This host gets the same non-default write as p, so only the non-finite writes can make the
    // two outputs differ.
    ClassicHost clean;
    clean.set(distoTypeParam, 0.3f);
    const Stereo expected = clean.replaced(in);
    ClassicHost p;
    p.set(distoTypeParam, 0.3f);
    for (int32_t i = 0; i < 6; ++i)
        for (float v : nonFinite)
            p.set(i, v);
    EXPECT_EQ(p.get(distoTypeParam), 0.3f);
    EXPECT_EQ(p.display(distoTypeParam), "fuzz atan");
    for (int32_t i : {filterTypeParam, cutoffParam, qFactorParam, thresholdParam, gainParam}) {
        EXPECT_EQ(p.get(i), defaults.values[i]);
        EXPECT_EQ(p.display(i), defaults.texts[i]);
    }
    EXPECT_TRUE(p.replaced(in) == expected) << "audio differs after a non-finite write";
    // Nor does a non-finite value land in the program.
    p.selectProgram(1);
    p.set(cutoffParam, std::numeric_limits<float>::quiet_NaN());
    // Switching away and back reloads program 1 from storage. The check therefore reads the stored
    // value, which must still be the default 1.0 and not the NaN.
    p.selectProgram(2);
    p.selectProgram(1);
    EXPECT_EQ(p.get(cutoffParam), 1.0f);
}

TEST(Parameters, CutoffBeyondTheRangeSoundsLikeItsLimit) {
    const Stereo in = noise(512, 3);
    // Raw cutoffs of 1.5 and -3.0 must sound exactly like the limits 1 and 0, just as the display
    // texts clamp them.
    for (auto [raw, limit] : {std::pair{1.5f, 1.0f}, std::pair{-3.0f, 0.0f}}) {
        ClassicHost a, b;
        a.set(cutoffParam, raw);
        b.set(cutoffParam, limit);
        EXPECT_TRUE(a.replaced(in) == b.replaced(in)) << raw;
    }
}

// cutoffToHz runs from 104.40 Hz at 0 to 20000.08 Hz at 1, within 0.006. thresholdToDrive is
// exact: 1.5 at 0, 39 at 0.5, 57.75 at 0.75 and 150 at 1. Just above 0.75 it lands just over 100,
// so the mapping steps at 0.75.
TEST(Mapping, WorkedValues) {
    const struct {
        float x, hz;
    } cutoffs[] = {{0.0f, 104.40f}, {0.25f, 766.27f}, {0.5f, 2538.86f}, {0.75f, 7286.13f}, {1.0f, 20000.08f}};
    for (const auto& c : cutoffs)
        EXPECT_NEAR(cutoffToHz(c.x), c.hz, 0.006) << c.x;

    const struct { float t, drive; } drives[] = {{0.0f, 1.5f}, {0.5f, 39.0f}, {0.75f, 57.75f}, {1.0f, 150.0f}};
    for (const auto& d : drives)
        EXPECT_EQ(thresholdToDrive(d.t), d.drive) << d.t;
    const float above = thresholdToDrive(std::nextafter(0.75f, 1.0f));
    EXPECT_GT(above, 100.0f);
    EXPECT_LT(above, 100.001f);
}

// roundedToString rounds halves away from zero and drops the sign (-2.5 gives "3", -0.4 gives
// "0"). 99999999.0f is stored as the float 100000000, which has nine digits and so prints " Huge!
// ". 99999992 is an exact float and prints in full.
TEST(Mapping, RoundedToString) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{0.0f, "0"},
                 {-0.0f, "0"},
                 {0.4f, "0"},
                 {-0.4f, "0"},
                 {1e-30f, "0"},
                 {0.5f, "1"},
                 {2.5f, "3"},
                 {-2.5f, "3"},
                 {20000.078f, "20000"},
                 {2538.859f, "2539"},
                 {104.4f, "104"},
                 {99999999.0f, " Huge!  "},
                 {99999992.0f, "99999992"},
                 {std::numeric_limits<float>::infinity(), " Huge!  "}};
    for (const auto& c : cases) {
        char text[16];
        // The 0x5A fill lets the check at byte 9 see whether the nine-byte text limit, terminator
        // included, was overrun.
        std::memset(text, 0x5A, sizeof text);
        roundedToString(c.value, text);
        EXPECT_STREQ(text, c.text) << c.value;
        EXPECT_EQ(text[9], 0x5A) << "wrote past nine bytes for " << c.value;
    }
}

// Program 0 always shows its fixed name, even after a rename. Other programs default to "Init k".
// Renaming a program to exactly "Init" gives back its default form "Init 3", while "init" and the
// empty name are kept as typed.
TEST(Programs, NameRules) {
    ClassicHost p;
    EXPECT_EQ(p.programName(), "--- Default ---");
    p.renameProgram("Mine");  // program 0 always reports its fixed name
    EXPECT_EQ(p.programName(), "--- Default ---");
    for (int k = 1; k < 16; ++k) {
        p.selectProgram(k);
        EXPECT_EQ(p.programName(), "Init " + std::to_string(k));
    }
    p.selectProgram(3);
    p.renameProgram("Crunch");
    EXPECT_EQ(p.programName(), "Crunch");
    p.renameProgram("init");
    EXPECT_EQ(p.programName(), "init");
    p.renameProgram("Init");
    EXPECT_EQ(p.programName(), "Init 3");
    p.renameProgram("");
    EXPECT_EQ(p.programName(), "");
    p.selectProgram(0);
    EXPECT_EQ(p.programName(), "--- Default ---");
}

// A 36-character name is cut to 23 characters, so the terminator sits at byte 23 and byte 24 must
// still hold the guard byte.
TEST(Programs, LongNameIsCutToTwentyThreeBytes) {
    ClassicHost p;
    p.selectProgram(4);
    p.renameProgram("abcdefghijklmnopqrstuvwxyz0123456789");
    char buffer[64];
    std::memset(buffer, ClassicHost::guardByte, sizeof buffer);
    p.dispatch(effGetProgramName, 0, 0, buffer);
    EXPECT_STREQ(buffer, "abcdefghijklmnopqrstuvw");
    EXPECT_EQ(static_cast<unsigned char>(buffer[24]), ClassicHost::guardByte);
}

// Selecting program 0 reloads the defaults, wiping the edits made while on it.
TEST(Programs, ProgramZeroResetsEverything) {
    ClassicHost p;
    const float edits[6] = {0.6f, 0.3f, 0.2f, 0.8f, 0.9f, 0.1f};
    for (int32_t i = 0; i < 6; ++i)
        p.set(i, edits[i]);
    p.selectProgram(0);
    expectDefaults(p);
}

// Edits made on program 5 stay with it: program 2 still shows defaults, and going back to 5
// restores them. The q factor of 0.0 is the exception and reads back as the floor 0.01.
TEST(Programs, EditsStayWithTheirProgram) {
    ClassicHost p;
    const float edits[6] = {0.6f, 0.3f, 0.0f, 0.8f, 0.9f, 0.1f};
    p.selectProgram(5);
    for (int32_t i = 0; i < 6; ++i)
        p.set(i, edits[i]);
    p.selectProgram(2);
    expectDefaults(p);
    p.selectProgram(5);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(p.get(i), i == qFactorParam ? 0.01f : edits[i]) << "param " << i;
    // 0.6 falls in the 0.5..0.75 band and 0.8 lies at or above 0.75, matching the texts.
    EXPECT_EQ(p.display(filterTypeParam), "band pass");
    EXPECT_EQ(p.display(distoTypeParam), "anarchik");

    // A program sounds the same whether its values were typed in or recalled.
    ClassicHost typed;
    for (int32_t i = 0; i < 6; ++i)
        typed.set(i, edits[i]);
    const Stereo in = noise(512, 11);
    EXPECT_TRUE(p.replaced(in) == typed.replaced(in));
}

// Program numbers out of range, sent through the dispatcher and also straight to setProgram, must
// leave program 6, its gain edit and its name in place.
TEST(Programs, InvalidIndexDoesNothing) {
    ClassicHost p;
    p.selectProgram(6);
    p.set(gainParam, 0.25f);
    for (intptr_t k : {intptr_t{-1}, intptr_t{16}, intptr_t{INT32_MIN}})
        p.selectProgram(k);
    // Also straight at the object, past the dispatcher's own check.
    for (int32_t k : {-1, 16, INT32_MIN, INT32_MAX})
        p.object()->setProgram(k);
    EXPECT_EQ(p.program(), 6);
    EXPECT_EQ(p.get(gainParam), 0.25f);
    EXPECT_EQ(p.programName(), "Init 6");
}

}  // namespace
