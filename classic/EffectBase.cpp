/*
 * Builds the record a host holds for each effect and fills it with the entry functions, the
 * instance pointer and default counts. The base versions of the virtual operations do nothing,
 * return zero or write an empty string, so a derived effect overrides only what it needs. The
 * setters for counts, flags, delay and ID write straight into the record. Allocation goes through
 * the C allocator, and each operator delete matches its new.
 */
#include "EffectBase.h"

#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <malloc.h>
#endif

#include "EntryFunctions.h"

EffectBase::EffectBase(audioMasterCallback callback, int32_t programs, int32_t params)
    : sampleRate(44100.0f),
      editor(nullptr),
      hostCallback(callback),
      programCount(programs),
      paramCount(params),
      currentProgram(0),
      blockSize(1024) {
    // Hosts read every byte of the record, reserved ones included.
    std::memset(&effectRecord, 0, sizeof(effectRecord));
    // Fields not set below, such as resvd1, resvd2, initialDelay, both quality counts and the
    // future area, stay zero from the memset.
    effectRecord.magic = kEffectMagic;
    effectRecord.dispatcher = dispatcherEntry;
    effectRecord.process = processEntry;
    effectRecord.setParameter = setParameterEntry;
    effectRecord.getParameter = getParameterEntry;
    effectRecord.numPrograms = programs;
    effectRecord.numParams = params;
    // The defaults are one input and two outputs. setNumInputs and setNumOutputs change them
    // later.
    effectRecord.numInputs = 1;
    effectRecord.numOutputs = 2;
    effectRecord.flags = 0;
    effectRecord.ioRatio = 1.0f;
    // Stores this instance in the record, so code that holds only the record can reach the effect.
    effectRecord.object = this;
    effectRecord.user = nullptr;
    effectRecord.uniqueID = fourCharCode('N', 'o', 'E', 'f');
    effectRecord.version = 1;
    effectRecord.processReplacing = processReplacingEntry;
}

EffectBase::~EffectBase() { delete editor; }

void EffectBase::setParameter(int32_t, float) {}
float EffectBase::getParameter(int32_t) { return 0.0f; }
void EffectBase::processReplacing(float**, float**, int32_t) {}
void EffectBase::open() {}
void EffectBase::close() {}
// These are relaxed loads and stores: only the value itself is shared, with no ordering against
// other fields. The dispatcher range-checks a program number before setProgram is reached.
int32_t EffectBase::getProgram() { return currentProgram.load(std::memory_order_relaxed); }
void EffectBase::setProgram(int32_t program) { currentProgram.store(program, std::memory_order_relaxed); }
// Each text default writes only a terminator, so the host reads an empty string.
void EffectBase::setProgramName(char* name) { name[0] = 0; }
void EffectBase::getProgramName(char* name) { name[0] = 0; }
void EffectBase::getParamLabel(int32_t, char* label) { label[0] = 0; }
void EffectBase::getParamDisplay(int32_t, char* text) { text[0] = 0; }
void EffectBase::getParamName(int32_t, char* text) { text[0] = 0; }
float EffectBase::getVu() { return 0.0f; }
int32_t EffectBase::getChunk(void**, bool) { return 0; }
int32_t EffectBase::setChunk(void*, int32_t, bool) { return 0; }
void EffectBase::setSampleRate(float rate) { sampleRate.store(rate, std::memory_order_relaxed); }
void EffectBase::setBlockSize(int32_t size) { blockSize.store(size, std::memory_order_relaxed); }
void EffectBase::suspend() {}
void EffectBase::resume() {}

// These setters write the record in place, where the host reads it through getAEffect.
void EffectBase::setUniqueID(int32_t id) { effectRecord.uniqueID = id; }
void EffectBase::setNumInputs(int32_t count) { effectRecord.numInputs = count; }
void EffectBase::setNumOutputs(int32_t count) { effectRecord.numOutputs = count; }
void EffectBase::setHasVu(bool state) { setFlag(effFlagsHasVu, state); }
void EffectBase::setHasClip(bool state) { setFlag(effFlagsHasClip, state); }
void EffectBase::setCanMono(bool state) { setFlag(effFlagsCanMono, state); }
void EffectBase::setCanReplacing(bool state) { setFlag(effFlagsCanReplacing, state); }
void EffectBase::setProgramsAreChunks(bool state) { setFlag(effFlagsProgramChunks, state); }
void EffectBase::setRealtimeQualities(int32_t count) { effectRecord.realQualities = count; }
void EffectBase::setOfflineQualities(int32_t count) { effectRecord.offQualities = count; }
void EffectBase::setInitialDelay(int32_t delay) { effectRecord.initialDelay = delay; }

float EffectBase::getSampleRate() { return sampleRate.load(std::memory_order_relaxed); }
int32_t EffectBase::getBlockSize() { return blockSize.load(std::memory_order_relaxed); }

// Sets or clears one bit. Starting from 0, setCanReplacing(true) gives 16, setHasVu(true) then
// gives 20, and setCanReplacing(false) leaves 20 & ~16 = 4.
void EffectBase::setFlag(int32_t bit, bool state) {
    if (state) {
        effectRecord.flags |= bit;
    } else {
        effectRecord.flags &= ~bit;
    }
}

void* EffectBase::operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size); }

// Rounds the size up to a multiple of the alignment: 100 bytes at alignment 64 asks for (100 + 63)
// / 64 * 64 = 128.
void* EffectBase::operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    const auto alignment = static_cast<std::size_t>(align);
#ifdef _WIN32
    // The Windows C runtime has no aligned_alloc; its aligned blocks go
    // back through _aligned_free.
    return _aligned_malloc(size, alignment);
#else
    // aligned_alloc wants a size that is a multiple of the alignment.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
#endif
}

// Pairs with the nothrow new, which takes its memory from malloc.
void EffectBase::operator delete(void* memory) noexcept { std::free(memory); }

// Aligned blocks go back the way they came: _aligned_free for _aligned_malloc on Windows, and free
// for aligned_alloc elsewhere.
void EffectBase::operator delete(void* memory, std::align_val_t) noexcept {
#ifdef _WIN32
    _aligned_free(memory);
#else
    std::free(memory);
#endif
}
