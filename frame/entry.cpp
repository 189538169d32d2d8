// The library's one exported function. Compiled into each plug-in module
// rather than into the frame library: a symbol named main would clash
// with any program that links the library.
#include "AEffect.h"
#include "EffectBase.h"
#include "createEffect.h"

// A function called main may not return a pointer in C++, so the symbol
// gets its name from the assembler label.
extern "C" __attribute__((visibility("default"))) AEffect* pluginMain(audioMasterCallback hostCallback)
    __asm__("main");

extern "C" AEffect* pluginMain(audioMasterCallback hostCallback) {
    // Without a callback there is nobody to refuse: the base class answers
    // for a missing host as a version-1 host would.
    if (hostCallback && hostCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) {
        return nullptr;
    }
    EffectBase* effect = createEffect(hostCallback);
    return effect ? effect->getAEffect() : nullptr;
}
