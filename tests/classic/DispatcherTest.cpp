// The opcode table as a host drives it: which operation runs, with which
// arguments, and what the host gets back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "EntryFunctions.h"
#include "RecordingEffect.h"

namespace {

// What the dispatcher answers for effIdentify whatever its other arguments, with no operation run.
constexpr intptr_t kIdentify = 0x4E764566;  // "NvEf"
// Low 32 bits are 3 on a 64-bit host: a cut to int32 would accept it.
constexpr intptr_t kHugeProgram = (intptr_t{1} << (sizeof(intptr_t) * 8 - 2)) + 3;

// One dispatcher call: opcode, index, value and opt go in; the case gives the logged operation
// text, whether the buffer pointer reaches it, and the expected return.
struct OpcodeCase {
    const char* name;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
    const char* call;  // expected operation, nullptr when nothing may run
    bool forwardsPtr;
    intptr_t result;
};

// Programs 0 to 15 are accepted and the program comes from value, not index; past 15, negative or
// beyond int32 runs nothing. Without an editor the editor opcodes run nothing. Sample rate comes
// from opt, block size from value, and any nonzero mains value resumes. For chunks a nonzero index
// means preset, zero means bank. Unknown opcodes 25 and -1 run nothing and answer 0.
const OpcodeCase kOpcodeCases[] = {
    {"open", effOpen, 0, 0, 0, "open", false, 0},
    {"close", effClose, 0, 0, 0, "close", false, 0},
    {"set last program", effSetProgram, 0, 15, 0, "setProgram 15", false, 0},
    {"set first program", effSetProgram, 9, 0, 0, "setProgram 0", false, 0},
    {"program past the end", effSetProgram, 0, 16, 0, nullptr, false, 0},
    {"negative program", effSetProgram, 0, -1, 0, nullptr, false, 0},
    {"most negative program", effSetProgram, 0, std::numeric_limits<intptr_t>::min(), 0, nullptr, false, 0},
    {"program beyond int32", effSetProgram, 0, kHugeProgram, 0, nullptr, false, 0},
    {"get program", effGetProgram, 0, 0, 0, "getProgram", false, 7},
    {"set program name", effSetProgramName, 0, 0, 0, "setProgramName", true, 0},
    {"get program name", effGetProgramName, 0, 0, 0, "getProgramName", true, 0},
    {"param label", effGetParamLabel, 3, 0, 0, "getParamLabel 3", true, 0},
    {"param display", effGetParamDisplay, 5, 0, 0, "getParamDisplay 5", true, 0},
    {"param name", effGetParamName, 1, 0, 0, "getParamName 1", true, 0},
    {"vu", effGetVu, 0, 0, 0, "getVu", false, 0},
    {"sample rate from opt", effSetSampleRate, 0, 96000, 48000.0f, "setSampleRate 48000", false, 0},
    {"block size from value", effSetBlockSize, 0, 512, 3.0f, "setBlockSize 512", false, 0},
    {"mains off", effMainsChanged, 0, 0, 0, "suspend", false, 0},
    {"mains on", effMainsChanged, 0, 1, 0, "resume", false, 0},
    {"mains -1", effMainsChanged, 0, -1, 0, "resume", false, 0},
    {"edit rect, no editor", effEditGetRect, 0, 0, 0, nullptr, false, 0},
    {"edit open, no editor", effEditOpen, 0, 0, 0, nullptr, false, 0},
    {"edit close, no editor", effEditClose, 0, 0, 0, nullptr, false, 0},
    {"edit idle, no editor", effEditIdle, 0, 0, 0, nullptr, false, 0},
    {"edit draw", effEditDraw, 1, 2, 3, nullptr, false, 0},
    {"edit mouse", effEditMouse, 1, 2, 3, nullptr, false, 0},
    {"edit key", effEditKey, 1, 2, 3, nullptr, false, 0},
    {"edit top", effEditTop, 1, 2, 3, nullptr, false, 0},
    {"edit sleep", effEditSleep, 1, 2, 3, nullptr, false, 0},
    {"identify", effIdentify, 4, 5, 6, nullptr, false, kIdentify},
    {"preset chunk", effGetChunk, 7, 0, 0, "getChunk preset=1", true, 42},
    {"bank chunk", effGetChunk, 0, 0, 0, "getChunk preset=0", true, 42},
    {"set preset chunk", effSetChunk, 1, 77, 0, "setChunk 77 preset=1", true, 42},
    {"set bank chunk", effSetChunk, 0, 78, 0, "setChunk 78 preset=0", true, 42},
    {"opcode 25", 25, 1, 2, 3, nullptr, false, 0},
    {"opcode -1", -1, 1, 2, 3, nullptr, false, 0},
};

// A fresh effect per case, so each log holds only that case's calls; the table's expected 7 and 42
// are these two answers.
TEST(Dispatcher, EachOpcodeCallsItsOperationWithItsArguments) {
    for (const OpcodeCase& c : kOpcodeCases) {
        SCOPED_TRACE(c.name);
        CallLog log;
        RecordingEffect effect(log, nullptr);
        effect.programAnswer = 7;
        effect.chunkAnswer = 42;
        // Every opcode must leave this text as it was, so forwarding is checked by pointer
        // identity, never by contents.
        char buffer[16] = "untouched";

        EXPECT_EQ(effect.dispatcher(c.opcode, c.index, c.value, buffer, c.opt), c.result);

        if (c.call) {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].what, c.call);
            EXPECT_EQ(log[0].ptr, c.forwardsPtr ? buffer : nullptr);
        } else {
            // log[0] is read only when the expectation fails, that is, when the log is not empty.
            EXPECT_TRUE(log.empty()) << log[0].what;
        }
        EXPECT_STREQ(buffer, "untouched");
    }
}

// With an editor attached, getRect and open pass the window pointer and return the editor's
// answers, close and idle pass none and return 0, and draw still reaches nothing. Destroying the
// effect logs its own destructor, then the editor's.
TEST(Dispatcher, EditorOpcodesReachAnAttachedEditorAndItDiesWithTheEffect) {
    struct EditorCase {
        int32_t opcode;
        const char* call;
        bool forwardsPtr;
        intptr_t result;
    };
    const EditorCase cases[] = {
        {effEditGetRect, "editGetRect", true, 5}, {effEditOpen, "editOpen", true, 9},
        {effEditClose, "editClose", false, 0},    {effEditIdle, "editIdle", false, 0},
        {effEditDraw, nullptr, false, 0},
    };
    CallLog log;
    {
        RecordingEffect effect(log, nullptr);
        // Created with new and never deleted here: the ~TestEditor entry at the end shows the
        // effect takes it over.
        auto* editor = new TestEditor(log);
        editor->rectAnswer = 5;
        editor->openAnswer = 9;
        effect.attachEditor(editor);
        char window[8];
        for (const EditorCase& c : cases) {
            SCOPED_TRACE(c.opcode);
            log.clear();
            EXPECT_EQ(effect.dispatcher(c.opcode, 0, 0, window, 0.0f), c.result);
            if (c.call) {
                ASSERT_EQ(log.size(), 1u);
                EXPECT_EQ(log[0], (Call{c.call, c.forwardsPtr ? window : nullptr}));
            } else {
                EXPECT_TRUE(log.empty());
            }
        }
        // Cleared so the final log holds only the destructor calls.
        log.clear();
    }
    EXPECT_EQ(log, (CallLog{{"~RecordingEffect"}, {"~TestEditor"}}));
}

// The scale is 32767 with truncation: 0.5 gives 16383.5, so 16383; -0.99999 gives -32766.67, so
// -32766; 2.0 gives 65534, so values above 1 are not held at 32767. NaN answers 0.
TEST(Dispatcher, VuLevelIsScaledAndTruncatedTowardZero) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float vu;
        intptr_t result;
    } cases[] = {
        {0.0f, 0},
        {0.5f, 16383},
        {-0.5f, -16383},
        {1.0f, 32767},
        {-0.99999f, -32766},
        {2.0f, 65534},
        // Far out of range: held at the integer's limits, not undefined.
        {1.0e6f, INT32_MAX},
        {-1.0e6f, INT32_MIN},
        {inf, INT32_MAX},
        {-inf, INT32_MIN},
        {std::nanf(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vu);
        CallLog log;
        RecordingEffect effect(log, nullptr);
        effect.vuAnswer = c.vu;
        EXPECT_EQ(effect.dispatcher(effGetVu, 0, 0, nullptr, 0.0f), c.result);
    }
}

// Only process() is required; everything else is the base's default.
class PlainEffect : public EffectBase {
public:
    // 16 programs and 6 parameters, as the record test below reads back.
    PlainEffect() : EffectBase(nullptr, 16, 6) {}
    void process(float**, float**, int32_t) override {}
};

// Defaults: program 0, 44100 Hz, block size 1024, VU 0, chunk size 0, and parameter 0 for any
// index, out of range too. Afterwards the program stays 15 because 16 and -3 are rejected, and the
// rate comes from opt while value 22050 is ignored.
TEST(EffectBaseDefaults, StateAfterConstructionAndThroughTheDispatcher) {
    PlainEffect effect;
    EXPECT_EQ(effect.dispatcher(effGetProgram, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(effect.getSampleRate(), 44100.0f);
    EXPECT_EQ(effect.getBlockSize(), 1024);
    EXPECT_EQ(effect.dispatcher(effGetVu, 0, 0, nullptr, 0.0f), 0);
    void* chunk = nullptr;
    EXPECT_EQ(effect.dispatcher(effGetChunk, 1, 0, &chunk, 0.0f), 0);
    EXPECT_EQ(effect.dispatcher(effSetChunk, 1, 4, &chunk, 0.0f), 0);
    for (int32_t index : {-1, 0, 5, 6, 1000}) {
        EXPECT_EQ(effect.getParameter(index), 0.0f);
    }

    effect.dispatcher(effSetSampleRate, 0, 22050, nullptr, 48000.0f);
    effect.dispatcher(effSetBlockSize, 0, 256, nullptr, 0.0f);
    effect.dispatcher(effSetProgram, 0, 15, nullptr, 0.0f);
    effect.dispatcher(effSetProgram, 0, 16, nullptr, 0.0f);
    effect.dispatcher(effSetProgram, 0, -3, nullptr, 0.0f);
    EXPECT_EQ(effect.getSampleRate(), 48000.0f);
    EXPECT_EQ(effect.getBlockSize(), 256);
    EXPECT_EQ(effect.dispatcher(effGetProgram, 0, 0, nullptr, 0.0f), 15);
}

// The base's text operations write only a terminating zero at the start; the rest of the buffer
// stays as it was.
TEST(EffectBaseDefaults, TextOperationsLeaveAnEmptyText) {
    PlainEffect effect;
    for (int32_t opcode :
         {effSetProgramName, effGetProgramName, effGetParamLabel, effGetParamDisplay, effGetParamName}) {
        SCOPED_TRACE(opcode);
        char text[8] = "abcdefg";
        EXPECT_EQ(effect.dispatcher(opcode, 2, 0, text, 0.0f), 0);
        EXPECT_EQ(text[0], '\0');
        EXPECT_STREQ(text + 1, "bcdefg");
    }
}

// Each setter runs over backgrounds without its bit: none, all of the low six bits (63) and bits 3
// and 4 (24). Setting twice changes nothing more, and clearing restores the background exactly.
TEST(EffectBaseSetters, EachFlagSetterMovesOnlyItsOwnBit) {
    struct FlagCase {
        void (EffectBase::*setter)(bool);
        int32_t bit;
    };
    const FlagCase cases[] = {
        {&EffectBase::setHasClip, effFlagsHasClip},
        {&EffectBase::setHasVu, effFlagsHasVu},
        {&EffectBase::setCanMono, effFlagsCanMono},
        {&EffectBase::setCanReplacing, effFlagsCanReplacing},
        {&EffectBase::setProgramsAreChunks, effFlagsProgramChunks},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.bit);
        for (int32_t others : {0, 63 & ~c.bit, 24 & ~c.bit}) {
            PlainEffect effect;
            AEffect* record = effect.getAEffect();
            record->flags = others;
            (effect.*c.setter)(true);
            EXPECT_EQ(record->flags, others | c.bit);
            (effect.*c.setter)(true);
            EXPECT_EQ(record->flags, others | c.bit);
            (effect.*c.setter)(false);
            EXPECT_EQ(record->flags, others);
        }
    }
}

// The setters write straight into the host record; flags stay 0, and the constructor's counts are
// there.
TEST(EffectBaseSetters, CountsAndIdentifierLandInTheRecord) {
    PlainEffect effect;
    effect.setUniqueID(0x5A723538);
    effect.setNumInputs(2);
    effect.setNumOutputs(6);
    effect.setRealtimeQualities(3);
    effect.setOfflineQualities(4);
    effect.setInitialDelay(128);
    const AEffect* record = effect.getAEffect();
    EXPECT_EQ(record->uniqueID, 0x5A723538);
    EXPECT_EQ(record->numInputs, 2);
    EXPECT_EQ(record->numOutputs, 6);
    EXPECT_EQ(record->realQualities, 3);
    EXPECT_EQ(record->offQualities, 4);
    EXPECT_EQ(record->initialDelay, 128);
    EXPECT_EQ(record->flags, 0);
    EXPECT_EQ(record->numPrograms, 16);
    EXPECT_EQ(record->numParams, 6);
}

// The record's function pointers reach the object; process and processReplacing each log the
// inputs and outputs as two entries, and a negative frame count passes through as it is.
TEST(EntryFunctions, ForwardToTheObjectBehindTheRecord) {
    CallLog log;
    RecordingEffect effect(log, nullptr);
    AEffect* record = effect.getAEffect();
    float* inputs[2] = {};
    float* outputs[2] = {};

    record->process(record, inputs, outputs, 64);
    record->processReplacing(record, inputs, outputs, -5);
    record->setParameter(record, 3, 0.25f);
    EXPECT_EQ(record->dispatcher(record, effIdentify, 0, 0, nullptr, 0.0f), kIdentify);
    record->dispatcher(record, effSetProgram, 0, 4, nullptr, 0.0f);
    EXPECT_EQ(log, (CallLog{{"process 64", inputs},
                            {"outputs", outputs},
                            {"processReplacing -5", inputs},
                            {"outputs", outputs},
                            {"setParameter 3 0.25"},
                            {"setProgram 4"}}));
}

TEST(EntryFunctions, ParameterReadsComeBackBitForBit) {
    // A NaN payload, a negative zero and a subnormal survive any return path
    // that moves the float through registers of another width.
    for (uint32_t bits : {0x7FC01234u, 0x80000000u, 0x00000001u, 0x3E800000u}) {
        CallLog log;
        RecordingEffect effect(log, nullptr);
        float answer;
        // memcpy moves the bits without conversion, in and out, so a NaN is compared by its bits;
        // == would never match a NaN.
        std::memcpy(&answer, &bits, sizeof answer);
        effect.parameterAnswer = answer;
        AEffect* record = effect.getAEffect();
        const float got = record->getParameter(record, 2);
        uint32_t gotBits;
        std::memcpy(&gotBits, &got, sizeof gotBits);
        EXPECT_EQ(gotBits, bits);
        EXPECT_EQ(log, (CallLog{{"getParameter 2"}}));
    }
}

TEST(EntryFunctions, CloseDispatchesThenDestroysAndAnswersOne) {
    CallLog log;
    // Never deleted by the test: effClose through the record destroys the effect and, with it, the
    // attached editor.
    auto* effect = new (std::nothrow) RecordingEffect(log, nullptr);
    ASSERT_NE(effect, nullptr);
    effect->attachEditor(new TestEditor(log));
    AEffect* record = effect->getAEffect();
    // effClose answers 1 here, where the dispatcher test expects 0 from the operation alone; the
    // log shows close running before the destruction.
    EXPECT_EQ(record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(log, (CallLog{{"close"}, {"~RecordingEffect"}, {"~TestEditor"}}));
}

}  // namespace
