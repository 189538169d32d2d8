// The built module through `main`: loaded, opened and closed again and
// again, two instances side by side, and a host that refuses the version
// query.
#include <cstring>
#include <vector>

#include "support/ClassicHost.h"
#include "support/LoadedModule.h"

namespace {

// Holds a loaded copy of the plug-in module and its `main` entry; the constructor throws when the
// library fails to load or exports no entry.
class Module {
public:
    // Members initialise in declaration order, so `library` exists before `library.entry()` is
    // read; swapping the two fields below would break that.
    Module() : library(VEVARA_PLUGIN_PATH), entry(library.entry()) {
        if (!library.loaded())
            throw std::runtime_error(library.error());
        if (entry == nullptr)
            throw std::runtime_error("no main");
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // `main` runs inside a CallerStateCheck, so a locale or floating-point control change during
    // creation fails the test; the record is returned as given, null included.
    AEffect* create(audioMasterCallback callback = strictHostCallback) {
        CallerStateCheck check("main");
        return entry(callback);
    }

private:
    LoadedModule library;
    LoadedModule::MainProc entry;
};

// The output of `frames` frames of noise through a record after `setup`.
template <typename Setup>
Stereo render(ClassicHost& host, const Stereo& in, Setup setup) {
    setup(host);
    Stereo out(in.frames());
    float* inputs[2] = {const_cast<float*>(in.left.data()), const_cast<float*>(in.right.data())};
    float* outputs[2] = {out.left.data(), out.right.data()};
    host.run(true, inputs, outputs, static_cast<int32_t>(in.frames()));
    return out;
}

// Three loads of 50 instances each. Every instance must report 16 programs and 6 parameters and,
// given the same settings and noise, render exactly what the first one rendered.
TEST(Lifecycle, RepeatedLoadOpenProcessClose) {
    const Stereo in = noise(256, 7);
    Stereo first;
    for (int load = 0; load < 3; ++load) {
        Module module;
        for (int cycle = 0; cycle < 50; ++cycle) {
            AEffect* record = module.create();
            ASSERT_NE(record, nullptr);
            ASSERT_EQ(record->magic, kEffectMagic);
            ASSERT_EQ(record->numPrograms, 16);
            ASSERT_EQ(record->numParams, 6);
            // The host's destructor sends effClose at the end of each cycle, so no two instances
            // overlap here.
            ClassicHost host(record);
            host.dispatch(effOpen);
            host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
            host.dispatch(effSetBlockSize, 0, 256);
            host.dispatch(effMainsChanged, 0, 1);
            // Every fresh instance starts from the same state.
            const Stereo out = render(host, in, [](ClassicHost& h) { h.set(3, 0.3f); });
            // `first` has no frames only until the first render; every later output must then
            // equal it.
            if (first.frames() == 0)
                first = out;
            ASSERT_TRUE(out == first) << "load " << load << " cycle " << cycle;
            host.dispatch(effMainsChanged, 0, 0);
        }
    }
}

TEST(Lifecycle, HostAnsweringZeroToTheVersionQueryGetsNoEffect) {
    // Static, not captured, so the capture-free lambda still converts to a plain callback pointer;
    // both are reset so that repeated runs start clean.
    static int calls;
    static bool nullEffect;
    calls = 0;
    nullEffect = true;
    auto refusing = [](AEffect* effect, int32_t, int32_t, intptr_t, void*, float) -> intptr_t {
        ++calls;
        // Stays true only if every call passed a null effect.
        nullEffect = nullEffect && effect == nullptr;
        return 0;
    };
    Module module;
    EXPECT_EQ(module.create(refusing), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(nullEffect);
}

TEST(Lifecycle, TwoInstancesAliveAtOnceStayIndependent) {
    Module module;
    ClassicHost a(module.create());
    ClassicHost b(module.create());
    ASSERT_NE(a.record(), b.record());
    ASSERT_NE(a.record()->object, b.record()->object);

    // `a` is driven hard while `b` works: b's output, parameters and texts
    // must equal those of an instance that ran alone.
    ClassicHost alone;
    const Stereo in = noise(512, 9);
    auto setupB = [](ClassicHost& h) {
        h.selectProgram(4);
        h.set(0, 0.5f);
        h.set(3, 0.6f);
        h.set(4, 0.4f);
    };
    // Program 9 of `a` is selected and renamed, so a program store shared between instances would
    // show in b's name or values.
    a.selectProgram(9);
    a.dispatch(effSetProgramName, 0, 0, const_cast<char*>("changed by a"));
    Stereo fromB;
    setupB(b);
    // Each round gives `a` a different parameter write and suspends it on even rounds, resuming it
    // on odd ones, then renders one 512-frame block of `b`; b's four blocks join into 2048 frames.
    for (int block = 0; block < 4; ++block) {
        render(a, in, [block](ClassicHost& h) {
            h.set(block, 0.9f);
            h.set(3, 0.3f);
            h.dispatch(effMainsChanged, 0, block % 2);
        });
        const Stereo part = render(b, in, [](ClassicHost&) {});
        fromB.left.insert(fromB.left.end(), part.left.begin(), part.left.end());
        fromB.right.insert(fromB.right.end(), part.right.begin(), part.right.end());
    }
    Stereo fromAlone;
    setupB(alone);
    for (int block = 0; block < 4; ++block) {
        const Stereo part = render(alone, in, [](ClassicHost&) {});
        fromAlone.left.insert(fromAlone.left.end(), part.left.begin(), part.left.end());
        fromAlone.right.insert(fromAlone.right.end(), part.right.begin(), part.right.end());
    }
    EXPECT_TRUE(fromB == fromAlone);
    EXPECT_EQ(b.program(), 4);
    EXPECT_EQ(b.text(effGetProgramName), alone.text(effGetProgramName));
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(b.get(i), alone.get(i)) << i;
        EXPECT_EQ(b.text(effGetParamDisplay, i), alone.text(effGetParamDisplay, i)) << i;
    }
}

}  // namespace
