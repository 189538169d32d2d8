// Libraries that look like plug-ins to a loader but are not usable ones;
// BROKEN_KIND picks the fault.
#include "AEffect.h"

#if BROKEN_KIND == 1  // no entry symbol at all
extern "C" __attribute__((visibility("default"))) int notAnEntry() { return 0; }
#else
extern "C" __attribute__((visibility("default"))) AEffect* brokenMain(audioMasterCallback) __asm__("main");

extern "C" AEffect* brokenMain(audioMasterCallback) {
#if BROKEN_KIND == 2  // the entry refuses
    return nullptr;
#else                 // a record without the magic
    static AEffect record;
    record.magic = 0x12345678;
    return &record;
#endif
}
#endif
