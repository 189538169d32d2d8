// The test plug-in as a host sees it: loaded by the platform's loader, entered through
// `main`, read field by field, closed through its dispatcher.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "EffectBase.h"
#include "HostProbe.h"
#include "support/LoadedModule.h"

namespace {

using MainProc = AEffect* (*)(audioMasterCallback);

// Each test loads the module afresh, takes its entry function and starts with an empty probe that
// answers nonzero, so the version query succeeds unless a test resets it to 0.
class PluginModule : public ::testing::Test {
protected:
    void SetUp() override {
        library = std::make_unique<LoadedModule>(VEVARA_TEST_MODULE);
        // The streamed error text shows why loading failed.
        ASSERT_TRUE(library->loaded()) << library->error();
        entry = library->entry();
        ASSERT_NE(entry, nullptr);
        HostProbe::reset(2400);
    }

    // Sends an opcode with index 0, a null pointer and opt 0, which is all these tests need.
    static intptr_t dispatch(AEffect* record, int32_t opcode, intptr_t value = 0) {
        return record->dispatcher(record, opcode, 0, value, nullptr, 0.0f);
    }

    std::unique_ptr<LoadedModule> library;
    MainProc entry = nullptr;
};

// The version query is made before any effect exists, so it carries a null record.
void expectVersionQuery(const HostCall& call) {
    EXPECT_EQ(call.effect, nullptr);
    EXPECT_EQ(call.opcode, audioMasterVersion);
    EXPECT_EQ(call.index, 0);
    EXPECT_EQ(call.value, 0);
    EXPECT_EQ(call.ptr, nullptr);
    uint32_t optBits;
    // opt is compared by its bits, so -0.0f fails here although it compares equal to 0.0f as a
    // float.
    std::memcpy(&optBits, &call.opt, sizeof optBits);
    EXPECT_EQ(optBits, 0u);
}

// With a host answering version 0 the entry returns null after that single query.
TEST_F(PluginModule, HostWithoutVersionGetsNothingAndNothingIsBuilt) {
    HostProbe::reset(0);
    EXPECT_EQ(entry(HostProbe::callback), nullptr);
    // A built effect would have asked the host for its id.
    ASSERT_EQ(HostProbe::calls.size(), 1u);
    expectVersionQuery(HostProbe::calls[0]);
}

// A null callback still gives a full record that closes normally.
TEST_F(PluginModule, NullHostCallbackBuildsAnEffectInsteadOfCrashing) {
    AEffect* record = entry(nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->magic, kEffectMagic);
    EXPECT_EQ(record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f), 1);
}

TEST_F(PluginModule, RecordHoldsWhatTheBaseConstructorWrites) {
    AEffect* record = entry(HostProbe::callback);
    ASSERT_NE(record, nullptr);
    // Two calls: the version query from the entry, then the current-id query from the effect's
    // constructor.
    ASSERT_EQ(HostProbe::calls.size(), 2u);
    expectVersionQuery(HostProbe::calls[0]);
    EXPECT_EQ(HostProbe::calls[1].effect, record);
    EXPECT_EQ(HostProbe::calls[1].opcode, audioMasterCurrentId);

    // The record is read as raw bytes to check its layout, not only its fields.
    const auto* bytes = reinterpret_cast<const unsigned char*>(record);
    const unsigned char magic[4] = {'V', 's', 't', 'P'};
    int32_t magicValue;
    std::memcpy(&magicValue, bytes, 4);
    // The magic is four characters packed into an int32.
    EXPECT_EQ(magicValue, 0x56737450);
    // Little-endian: the packed characters read backwards in memory.
    EXPECT_EQ(bytes[3], magic[0]);
    EXPECT_NE(record->dispatcher, nullptr);
    EXPECT_NE(record->process, nullptr);
    EXPECT_NE(record->setParameter, nullptr);
    EXPECT_NE(record->getParameter, nullptr);
    EXPECT_NE(record->processReplacing, nullptr);
    // The replacing and accumulating process entries must be separate functions.
    EXPECT_NE(reinterpret_cast<void*>(record->processReplacing), reinterpret_cast<void*>(record->process));
    // 16 programs and 6 parameters are RecordingEffect's constructor defaults.
    EXPECT_EQ(record->numPrograms, 16);
    EXPECT_EQ(record->numParams, 6);
    EXPECT_EQ(record->numInputs, 1);
    EXPECT_EQ(record->numOutputs, 2);
    EXPECT_EQ(record->flags, 0);
    EXPECT_EQ(record->resvd1, 0);
    EXPECT_EQ(record->resvd2, 0);
    EXPECT_EQ(record->initialDelay, 0);
    EXPECT_EQ(record->realQualities, 0);
    EXPECT_EQ(record->offQualities, 0);
    EXPECT_EQ(record->ioRatio, 1.0f);
    EXPECT_EQ(record->user, nullptr);
    EXPECT_EQ(record->uniqueID, 0x4E6F4566);  // "NoEf"
    EXPECT_EQ(record->version, 1);
    const unsigned char zeros[sizeof record->future] = {};
    EXPECT_EQ(std::memcmp(record->future, zeros, sizeof zeros), 0);
    // Newer hosts take a double-precision processing function from here.
    void* doubleProcessing;
    // That slot sits at a different byte offset for 8-byte and 4-byte pointers.
    std::memcpy(&doubleProcessing, bytes + (sizeof(void*) == 8 ? 128 : 84), sizeof doubleProcessing);
    EXPECT_EQ(doubleProcessing, nullptr);

    // `object` is the effect that holds this very record, and it answers.
    auto* object = static_cast<EffectBase*>(record->object);
    EXPECT_EQ(object->getAEffect(), record);
    EXPECT_EQ(dispatch(record, effIdentify), 0x4E764566);

    // Cleared so only the calls made while closing are counted.
    HostProbe::calls.clear();
    // Closing destroys the effect; the ModuleEffect destructor asks the host for idle.
    EXPECT_EQ(dispatch(record, effClose), 1);
    // The destructor ran: the effect said goodbye with its own record.
    ASSERT_EQ(HostProbe::calls.size(), 1u);
    EXPECT_EQ(HostProbe::calls[0].opcode, audioMasterIdle);
    EXPECT_EQ(HostProbe::calls[0].effect, record);
}

// Two records from the same entry must not share program state.
TEST_F(PluginModule, TwoInstancesKeepTheirOwnState) {
    AEffect* first = entry(HostProbe::callback);
    AEffect* second = entry(HostProbe::callback);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first->object, second->object);

    dispatch(first, effSetProgram, 5);
    EXPECT_EQ(dispatch(first, effGetProgram), 5);
    // The second record still reports the default program 0.
    EXPECT_EQ(dispatch(second, effGetProgram), 0);

    EXPECT_EQ(dispatch(first, effClose), 1);
    // Closing the first record leaves the second usable.
    EXPECT_EQ(dispatch(second, effGetProgram), 0);
    EXPECT_EQ(dispatch(second, effClose), 1);
}

}  // namespace
