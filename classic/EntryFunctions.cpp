/*
 * Bridges the record's plain function slots to the effect: each entry recovers the EffectBase from
 * the record's object field and forwards to the matching virtual member.
 */
#include "EntryFunctions.h"

#include "EffectBase.h"

namespace {
EffectBase* owner(AEffect* effect) { return static_cast<EffectBase*>(effect->object); }
}  // namespace

intptr_t dispatcherEntry(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    EffectBase* object = owner(effect);
    if (opcode == effClose) {
        // The dispatcher still sees effClose first and its answer is dropped; the record lives
        // inside the object (callHost passes &effectRecord), so after the delete 1 is returned
        // without touching it.
        object->dispatcher(opcode, index, value, ptr, opt);
        // The object owns itself from `main` on; closing is its only end.
        delete object;
        return 1;
    }
    return object->dispatcher(opcode, index, value, ptr, opt);
}

void processEntry(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames) {
    owner(effect)->process(inputs, outputs, sampleFrames);
}

void processReplacingEntry(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames) {
    owner(effect)->processReplacing(inputs, outputs, sampleFrames);
}

void setParameterEntry(AEffect* effect, int32_t index, float value) { owner(effect)->setParameter(index, value); }

float getParameterEntry(AEffect* effect, int32_t index) { return owner(effect)->getParameter(index); }
