// A test effect that writes every virtual call it receives into a log and
// answers what the test tells it to (the base's answer by default).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "EffectBase.h"

struct Call {
    std::string what;  // operation and its non-pointer arguments
    const void* ptr = nullptr;
    bool operator==(const Call& other) const { return what == other.what && ptr == other.ptr; }
};
using CallLog = std::vector<Call>;

// Readable failure messages in tests.
template <typename Stream>
Stream& operator<<(Stream& out, const Call& call) {
    out << '"' << call.what << '"';
    if (call.ptr) {
        out << " @" << call.ptr;
    }
    return out;
}

class TestEditor : public Editor {
public:
    explicit TestEditor(CallLog& callLog) : log(callLog) {}
    ~TestEditor() override;
    int32_t editGetRect(void* ptr) override;
    int32_t editOpen(void* ptr) override;
    void editClose() override;
    void editIdle() override;

    int32_t rectAnswer = 0;
    int32_t openAnswer = 0;

private:
    CallLog& log;
};

class RecordingEffect : public EffectBase {
public:
    // The log outlives the effect, so destruction shows in it too.
    RecordingEffect(CallLog& log, audioMasterCallback callback, int32_t programs = 16, int32_t params = 6);
    ~RecordingEffect() override;

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void process(float** inputs, float** outputs, int32_t sampleFrames) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;
    void open() override;
    void close() override;
    int32_t getProgram() override;
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParamLabel(int32_t index, char* label) override;
    void getParamDisplay(int32_t index, char* text) override;
    void getParamName(int32_t index, char* text) override;
    float getVu() override;
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;
    void setSampleRate(float rate) override;
    void setBlockSize(int32_t size) override;
    void suspend() override;
    void resume() override;

    // Takes ownership, as the base does.
    void attachEditor(Editor* newEditor) { editor = newEditor; }

    std::optional<float> parameterAnswer;
    std::optional<int32_t> programAnswer;
    std::optional<float> vuAnswer;
    std::optional<int32_t> chunkAnswer;

private:
    void record(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void recordWith(const void* ptr, const char* format, ...) __attribute__((format(printf, 3, 4)));

    CallLog& log;
};
