// The calls an effect makes back to its host, with and without a host.
#include <gtest/gtest.h>

#include <functional>

#include "HostProbe.h"
#include "RecordingEffect.h"

namespace {

// One row per host wrapper: how to call it, what the probe answers, the record the host must see,
// and the wrapper's result with and without a host.
struct WrapperCase {
    const char* name;
    std::function<intptr_t(EffectBase&)> call;
    intptr_t hostAnswer;
    int32_t opcode, index;
    intptr_t value;
    float opt;
    intptr_t result;
    intptr_t resultWithoutHost;
};

// A version answer of 0 comes back as 1. For connection queries a host answer of 0 means connected
// and any nonzero answer (1 or -1) means not. Inputs and outputs share opcode 4 and differ only in
// value (0 or 1).
const WrapperCase kWrapperCases[] = {
    {"version", [](EffectBase& e) { return e.getMasterVersion(); }, 2, 1, 0, 0, 0, 2, 1},
    {"version 0 means 1", [](EffectBase& e) { return e.getMasterVersion(); }, 0, 1, 0, 0, 0, 1, 1},
    {"current id", [](EffectBase& e) { return e.getCurrentUniqueId(); }, 0x1234, 2, 0, 0, 0, 0x1234, 0},
    {"idle", [](EffectBase& e) { return e.masterIdle(); }, 1, 3, 0, 0, 0, 1, 0},
    {"input connected", [](EffectBase& e) { return intptr_t{e.isInputConnected(0)}; }, 0, 4, 0, 0, 0, 1, 1},
    {"input not connected", [](EffectBase& e) { return intptr_t{e.isInputConnected(0)}; }, 1, 4, 0, 0, 0, 0, 1},
    {"input 3, odd answer", [](EffectBase& e) { return intptr_t{e.isInputConnected(3)}; }, -1, 4, 3, 0, 0, 0, 1},
    {"output connected", [](EffectBase& e) { return intptr_t{e.isOutputConnected(1)}; }, 0, 4, 1, 1, 0, 1, 1},
    {"output not connected", [](EffectBase& e) { return intptr_t{e.isOutputConnected(1)}; }, 1, 4, 1, 1, 0, 0, 1},
    {"automate",
     [](EffectBase& e) {
         // This wrapper returns nothing, so the host's answer of 9 cannot show in the result.
         e.setParameterAutomated(3, 0.25f);
         return intptr_t{0};
     },
     9, 0, 3, 0, 0.25f, 0, 0},
};

TEST(HostWrappers, EachAsksTheHostOnceWithItsRecordAndArguments) {
    for (const WrapperCase& c : kWrapperCases) {
        SCOPED_TRACE(c.name);
        CallLog log;
        RecordingEffect effect(log, HostProbe::callback);
        // The probe is reset after the effect is built, so the single call counted below is the
        // wrapper's own.
        HostProbe::reset(c.hostAnswer);

        EXPECT_EQ(c.call(effect), c.result);

        // ASSERT stops the case before calls[0] is read when the host was never asked.
        ASSERT_EQ(HostProbe::calls.size(), 1u);
        const HostCall& seen = HostProbe::calls[0];
        EXPECT_EQ(seen.effect, effect.getAEffect());
        EXPECT_EQ(seen.opcode, c.opcode);
        EXPECT_EQ(seen.index, c.index);
        EXPECT_EQ(seen.value, c.value);
        EXPECT_EQ(seen.ptr, nullptr);
        EXPECT_EQ(seen.opt, c.opt);
    }
}

TEST(HostWrappers, WithoutAHostEachGivesItsFallback) {
    for (const WrapperCase& c : kWrapperCases) {
        SCOPED_TRACE(c.name);
        CallLog log;
        RecordingEffect effect(log, nullptr);
        EXPECT_EQ(c.call(effect), c.resultWithoutHost);
    }
}

// Effect and probe write into the same log, so the host line after the setParameter line proves
// the order; the probe writes opcode, index, value and opt.
TEST(HostWrappers, AutomationSetsTheParameterFirstThenTellsTheHost) {
    CallLog log;
    {
        RecordingEffect effect(log, HostProbe::callback);
        HostProbe::reset(0);
        HostProbe::log = &log;
        effect.setParameterAutomated(3, 0.25f);
        EXPECT_EQ(log, (CallLog{{"setParameter 3 0.25"}, {"host 0 3 0 0.25"}}));
    }
    log.clear();
    RecordingEffect unhosted(log, nullptr);
    unhosted.setParameterAutomated(5, 0.5f);
    EXPECT_EQ(log, (CallLog{{"setParameter 5 0.5"}}));
    // Otherwise the probe's static pointer would outlive this test's log.
    HostProbe::log = nullptr;
}

}  // namespace
