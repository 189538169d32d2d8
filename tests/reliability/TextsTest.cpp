// Every text the host can ask for, after any value a host or a broken
// automation lane may send: terminated inside the host's buffer, of the
// width hosts lay out for, and nothing at all for indices that don't exist.
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/ClassicHost.h"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// There are 22 fixed values covering zero, signed zero, out-of-range, huge, subnormal, infinite
// and NaN inputs. Then come 24 draws from [0,1) with a fixed seed, so a failing value can be
// reproduced: 46 values in all.
std::vector<float> hostileValues() {
    std::vector<float> values = {0.0f,          1.0f,    0.25f, 0.5f,   0.75f, 0.004f,  0.005f,   0.9999999f,
                                 -0.0f,         -0.1f,   1.5f,  -1e30f, 1e30f, FLT_MAX, -FLT_MAX, FLT_TRUE_MIN,
                                 -FLT_TRUE_MIN, FLT_MIN, inf,   -inf,   nan,   -nan};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 24; ++i)
        values.push_back(unit(rng));
    return values;
}

// ASSERT_TRUE returns from this helper only, so callers check HasFailure themselves. Each
// parameter's name, label and display must be written, names and displays must be non-empty,
// labels exactly 8 characters, and parameter 5's display at most 8.
void expectSoundTexts(ClassicHost& host, const char* context) {
    SCOPED_TRACE(context);
    for (int32_t i = 0; i < 6; ++i) {
        const auto name = host.text(effGetParamName, i);
        const auto label = host.text(effGetParamLabel, i);
        const auto display = host.text(effGetParamDisplay, i);
        ASSERT_TRUE(name && label && display) << "parameter " << i << " left a text unwritten";
        EXPECT_FALSE(name->empty()) << i;
        EXPECT_EQ(label->size(), 8u) << i << " label '" << *label << "'";
        EXPECT_FALSE(display->empty()) << i;
        if (i == 5) {
            EXPECT_LE(display->size(), 8u) << "gain '" << *display << "'";
        }
    }
}

// Values accumulate: when value v reaches parameter 2, parameters 0 and 1 already hold v, so texts
// are also checked for mixed states.
TEST(Texts, TerminatedAndWithinWidthAfterAnyParameterValue) {
    ClassicHost host;
    expectSoundTexts(host, "fresh");
    char context[64];
    for (float value : hostileValues()) {
        for (int32_t index = 0; index < 6; ++index) {
            host.set(index, value);
            std::snprintf(context, sizeof context, "parameter %d = %g", index, static_cast<double>(value));
            expectSoundTexts(host, context);
            // Stops at the first failing case, including one cut short by the helper's ASSERT, so
            // the failure context names the value that caused it.
            if (HasFailure())
                return;
        }
    }
}

// Writes to nonexistent indices must be ignored, reads of them must answer 0, and no text opcode
// may touch the buffer; the snapshot confirms that the six real values are unchanged.
TEST(Texts, NothingWrittenOrChangedForIndicesOutsideTheParameters) {
    ClassicHost host;
    host.set(1, 0.3f);
    std::array<float, 6> before;
    for (int32_t i = 0; i < 6; ++i)
        before[i] = host.get(i);
    for (int32_t index : {-1, 6, 7, 64, INT32_MIN, INT32_MAX}) {
        host.set(index, 0.5f);
        EXPECT_EQ(host.get(index), 0.0f) << index;
        for (int32_t opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
            EXPECT_FALSE(host.text(opcode, index)) << "opcode " << opcode << " index " << index;
    }
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(host.get(i), before[i]) << i;
}

// Hosts probe with null pointers: every text opcode, at every index, in
// the default program and a renamed one, must neither crash nor change a
// thing.
TEST(Texts, NullPointersToEveryTextOpcodeChangeNothing) {
    ClassicHost host;
    // The program name, 18 parameter texts and 6 values rendered with to_string, so one vector
    // comparison covers all of them.
    const auto everything = [&host] {
        std::vector<std::optional<std::string>> texts = {host.text(effGetProgramName)};
        for (int32_t i = 0; i < 6; ++i)
            for (int32_t opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
                texts.push_back(host.text(opcode, i));
        for (int32_t i = 0; i < 6; ++i)
            texts.push_back(std::to_string(host.get(i)));
        return texts;
    };
    // Program 0 as it is and program 3 after renaming, so null pointers are probed against both a
    // default and a stored name.
    for (int32_t program : {0, 3}) {
        host.selectProgram(program);
        if (program != 0)
            host.renameProgram("Kept");
        host.set(cutoffParam, 0.3f);
        const auto before = everything();
        // Five opcodes at indices -1 through 6 make 40 calls with a null buffer.
        for (int32_t opcode :
             {effSetProgramName, effGetProgramName, effGetParamName, effGetParamLabel, effGetParamDisplay})
            for (int32_t index = -1; index <= 6; ++index)
                host.dispatch(opcode, index, 0, nullptr);
        EXPECT_EQ(everything(), before) << "program " << program;
    }
}

// A host's model of the program store: what each program must bring back.
struct ProgramModel {
    // Sixteen programs of six values, each starting from the defaults listed; `current` mirrors
    // the program the host should report.
    static constexpr std::array<float, 6> defaults = {0.0f, 1.0f, 0.7f, 0.0f, 0.0f, 0.5f};
    std::array<std::array<float, 6>, 16> stored;
    int current = 0;
    ProgramModel() { stored.fill(defaults); }
};

TEST(Programs, NamesAndValuesSurviveRandomSwitchesAndEdits) {
    ClassicHost host;
    ProgramModel model;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> program(0, 15), index(0, 5), dice(0, 7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const std::string longName(100, 'x');

    for (int step = 0; step < 600; ++step) {
        // With dice 0..7, the odds are 1 in 8 for a wild program number, 1 in 8 for an overlong
        // rename, 2 in 8 for a valid switch and 4 in 8 for a parameter write.
        switch (dice(rng)) {
        case 0: {
            // A host may send any program number; only 0..15 exist.
            const intptr_t wild[] = {16, -1, 1000, INT32_MIN, static_cast<intptr_t>(INT32_MAX)};
            // The model's current program stays as it was, so the check below requires an
            // out-of-range selection to be ignored.
            host.selectProgram(wild[static_cast<size_t>(step) % 5]);
            break;
        }
        case 1:
            // A 100-character name; later guarded reads fail the test if the stored name overruns
            // the 24-byte buffer.
            host.dispatch(effSetProgramName, 0, 0, const_cast<char*>(longName.c_str()));
            break;
        case 2:
        case 3: {
            const int k = program(rng);
            host.selectProgram(k);
            model.current = k;
            // The model expects program 0 to come back with its defaults each time it is selected,
            // dropping earlier edits.
            if (k == 0)
                model.stored[0] = ProgramModel::defaults;
            break;
        }
        default: {
            const int i = index(rng);
            const float v = unit(rng);
            host.set(i, v);
            model.stored[static_cast<size_t>(model.current)][static_cast<size_t>(i)] = v;
        }
        }
        ASSERT_EQ(host.program(), model.current) << "step " << step;
        const auto name = host.text(effGetProgramName);
        ASSERT_TRUE(name) << "step " << step;
        EXPECT_FALSE(name->empty());
        for (int32_t i = 0; i < 6; ++i) {
            const float expected = model.stored[static_cast<size_t>(model.current)][static_cast<size_t>(i)];
            // The live Q factor never goes below 0.01.
            EXPECT_EQ(host.get(i), i == 2 && expected <= 0.01f ? 0.01f : expected)
                << "step " << step << " parameter " << i;
        }
        if (HasFailure())
            return;
    }
    // Every program's name, read by selecting each in turn.
    for (int k = 0; k < 16; ++k) {
        host.selectProgram(k);
        const auto name = host.text(effGetProgramName);
        ASSERT_TRUE(name);
        EXPECT_FALSE(name->empty()) << k;
    }
}

}  // namespace
