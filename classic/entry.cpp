// The library's one exported function. Compiled into each plug-in module
// rather than into the front end's library: a symbol named main would clash
// with any program that links the library.
#include "AEffect.h"
#include "EffectBase.h"
#include "createEffect.h"

#ifdef _WIN32
#include <windows.h>
// exports.def names the DLL's one export: a dllexport directive would
// carry the label's underscore, under which the linker finds nothing.
#define VEVARA_EXPORT
#else
#define VEVARA_EXPORT __attribute__((visibility("default")))
#endif

// A function called main may not return a pointer in C++, so the symbol
// gets its name from the assembler label, which must carry the target's
// prefix for C names (an underscore on 32-bit Windows).
#define VEVARA_STRING(x) VEVARA_STRING_(x)
#define VEVARA_STRING_(x) #x
extern "C" VEVARA_EXPORT AEffect* pluginMain(audioMasterCallback hostCallback) __asm__(
    VEVARA_STRING(__USER_LABEL_PREFIX__) "main");

extern "C" AEffect* pluginMain(audioMasterCallback hostCallback) {
    // Without a callback there is nobody to refuse: the base class answers
    // for a missing host as a version-1 host would.
    if (hostCallback && hostCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) {
        return nullptr;
    }
    EffectBase* effect = createEffect(hostCallback);
    return effect ? effect->getAEffect() : nullptr;
}

#ifdef _WIN32
// The module handle the loader passes in; nothing reads it yet, but it is
// what any later use of the module's own resources starts from.
HINSTANCE moduleInstance = nullptr;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    moduleInstance = instance;
    return TRUE;
}
#endif
