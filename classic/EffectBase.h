// Base class of every effect: owns the record the host holds, turns each
// opcode into a virtual operation, wraps the calls back to the host and
// formats parameter values.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "AEffect.h"
#include "Editor.h"

class EffectBase {
public:
    EffectBase(audioMasterCallback callback, int32_t programs, int32_t params);
    virtual ~EffectBase();

    EffectBase(const EffectBase&) = delete;
    EffectBase& operator=(const EffectBase&) = delete;

    // Effects come from the C allocator: out of memory is a null answer to
    // `new (std::nothrow)`, without the C++ runtime's exception path, which
    // itself needs memory (and thread-local storage) to report it.
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept;
    static void operator delete(void* memory) noexcept;
    static void operator delete(void* memory, std::align_val_t align) noexcept;

    // The order of these operations is fixed; derived effects override them.
    virtual void setParameter(int32_t index, float value);
    virtual float getParameter(int32_t index);
    virtual void setParameterAutomated(int32_t index, float value);
    virtual void process(float** inputs, float** outputs, int32_t sampleFrames) = 0;
    virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames);
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    virtual void open();
    virtual void close();
    virtual int32_t getProgram();
    virtual void setProgram(int32_t program);
    virtual void setProgramName(char* name);
    virtual void getProgramName(char* name);
    virtual void getParamLabel(int32_t index, char* label);
    virtual void getParamDisplay(int32_t index, char* text);
    virtual void getParamName(int32_t index, char* text);
    virtual float getVu();
    virtual int32_t getChunk(void** data, bool isPreset);
    virtual int32_t setChunk(void* data, int32_t byteSize, bool isPreset);
    virtual void setSampleRate(float rate);
    virtual void setBlockSize(int32_t size);
    virtual void suspend();
    virtual void resume();
    virtual void setUniqueID(int32_t id);
    virtual void setNumInputs(int32_t count);
    virtual void setNumOutputs(int32_t count);
    virtual void setHasVu(bool state);
    virtual void setHasClip(bool state);
    virtual void setCanMono(bool state);
    virtual void setCanReplacing(bool state);
    virtual void setProgramsAreChunks(bool state);
    virtual void setRealtimeQualities(int32_t count);
    virtual void setOfflineQualities(int32_t count);
    virtual void setInitialDelay(int32_t delay);
    virtual float getSampleRate();
    virtual int32_t getBlockSize();
    virtual int32_t getMasterVersion();
    virtual int32_t getCurrentUniqueId();
    virtual int32_t masterIdle();
    virtual bool isInputConnected(int32_t input);
    virtual bool isOutputConnected(int32_t output);
    // Value display helpers: at most eight characters and a terminator.
    virtual void dBToString(float value, char* text);
    virtual void hzToString(float value, char* text);
    virtual void msToString(float value, char* text);
    virtual void floatToString(float value, char* text);
    virtual void longToString(int32_t value, char* text);

    AEffect* getAEffect() { return &effectRecord; }

protected:
    // Written by the control thread, read by display and audio code on
    // others: relaxed atomics keep that free of data races.
    std::atomic<float> sampleRate;
    EditorHandle editor;
    audioMasterCallback hostCallback;
    int32_t programCount;
    int32_t paramCount;
    std::atomic<int32_t> currentProgram;
    std::atomic<int32_t> blockSize;
    AEffect effectRecord;

private:
    void setFlag(int32_t bit, bool state);
    intptr_t callHost(int32_t opcode, int32_t index, intptr_t value, float opt);
};
