#include "plugin/classic/HostCallback.h"

extern "C" intptr_t hostCallback(AEffect* effect, int32_t opcode, int32_t /*index*/, intptr_t /*value*/, void* /*ptr*/,
                                 float /*opt*/) {
    switch (opcode) {
    case audioMasterAutomate:
        return 0;  // offline: nobody records automation
    case audioMasterVersion:
        return kHostVersion;
    case audioMasterCurrentId:
        return effect ? effect->uniqueID : 0;
    case audioMasterIdle:
        return 0;
    case audioMasterPinConnected:
        return 0;  // 0 means connected: every pin is fed
    default:
        return 0;
    }
}
