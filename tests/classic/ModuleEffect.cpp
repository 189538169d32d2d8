// The test plug-in's effect: a recording effect that asks the host once
// when it is built and once when it is destroyed, so a host sees both.
#include <new>

#include "RecordingEffect.h"
#include "createEffect.h"

namespace {
CallLog moduleLog;

class ModuleEffect : public RecordingEffect {
public:
    explicit ModuleEffect(audioMasterCallback callback) : RecordingEffect(moduleLog, callback) { getCurrentUniqueId(); }
    ~ModuleEffect() override { masterIdle(); }
};
}  // namespace

EffectBase* createEffect(audioMasterCallback hostCallback) { return new (std::nothrow) ModuleEffect(hostCallback); }
