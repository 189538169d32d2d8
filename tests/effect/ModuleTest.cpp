// The built module as a host loads it: one symbol, a working record.
#include "support/ClassicHost.h"
#include "support/LoadedModule.h"

namespace {

// Answers the version query with a fixed number and every other opcode with 0; the entry point
// gets no more from the host here.
intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

TEST(Module, LoadsAndProcesses) {
    LoadedModule library(VEVARA_PLUGIN_PATH);
    ASSERT_TRUE(library.loaded()) << library.error();
    const LoadedModule::MainProc entry = library.entry();
    ASSERT_NE(entry, nullptr);
    // Calling the exported entry with the callback yields the effect record that the checks below
    // read.
    AEffect* e = entry(hostCallback);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->uniqueID, fourCharCode('Z', 'r', '5', '8'));
    EXPECT_EQ(e->flags, 24);
    EXPECT_EQ(e->numPrograms, 16);
    EXPECT_EQ(e->numParams, 6);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);

    const Stereo in = noise(256, 61);
    Stereo out(256);
    float* inputs[2] = {const_cast<float*>(in.left.data()), const_cast<float*>(in.right.data())};
    float* outputs[2] = {out.left.data(), out.right.data()};
    e->setParameter(e, distoTypeParam, 0.3f);
    e->processReplacing(e, inputs, outputs, 256);
    ClassicHost inProcess;
    inProcess.set(distoTypeParam, 0.3f);
    // Output of the loaded library must equal, sample for sample, the in-process ClassicHost given
    // the same parameter write and the same noise, so the built module behaves like the code the
    // other tests check.
    EXPECT_TRUE(out == inProcess.replaced(in));

    EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f), 1);
}

}  // namespace
