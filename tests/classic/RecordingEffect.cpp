/*
 * Gives every virtual effect call a visible trace: each override appends one Call to the CallLog
 * it was built with, then returns either the answer a test set in an optional or what EffectBase
 * returns. Pointer arguments go into Call::ptr through recordWith, so tests compare addresses,
 * while numbers are printed into the text. The destructor appends its own entry, so the log also
 * shows when an effect goes away.
 */
#include "RecordingEffect.h"

#include <cstdarg>
#include <cstdio>

namespace {
// vprintf-like: callers pass their own format on.
__attribute__((format(printf, 1, 0))) std::string formatted(const char* format, va_list args) {
    // vsnprintf cuts anything longer than 127 characters and always writes a terminator.
    char text[128];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}
}  // namespace

// The editor writes into the log it was built with, so its destruction shows in the effect's log
// too.
TestEditor::~TestEditor() { log.push_back({"~TestEditor"}); }
int32_t TestEditor::editGetRect(void* ptr) {
    log.push_back({"editGetRect", ptr});
    return rectAnswer;
}
int32_t TestEditor::editOpen(void* ptr) {
    log.push_back({"editOpen", ptr});
    return openAnswer;
}
void TestEditor::editClose() { log.push_back({"editClose"}); }
void TestEditor::editIdle() { log.push_back({"editIdle"}); }

RecordingEffect::RecordingEffect(CallLog& callLog, audioMasterCallback callback, int32_t programs, int32_t params)
    : EffectBase(callback, programs, params), log(callLog) {}

RecordingEffect::~RecordingEffect() { record("~RecordingEffect"); }

// Each variadic recorder opens its argument list, hands it to formatted once and closes it.
void RecordingEffect::record(const char* format, ...) {
    va_list args;
    va_start(args, format);
    log.push_back({formatted(format, args)});
    va_end(args);
}

void RecordingEffect::recordWith(const void* ptr, const char* format, ...) {
    va_list args;
    va_start(args, format);
    log.push_back({formatted(format, args), ptr});
    va_end(args);
}

void RecordingEffect::setParameter(int32_t index, float value) {
    record("setParameter %d %g", index, static_cast<double>(value));
}
float RecordingEffect::getParameter(int32_t index) {
    record("getParameter %d", index);
    // value_or's argument is evaluated first, so the base getParameter runs even when
    // parameterAnswer is set.
    return parameterAnswer.value_or(EffectBase::getParameter(index));
}
void RecordingEffect::process(float** inputs, float** outputs, int32_t sampleFrames) {
    // One call gives two entries, the inputs pointer with the frame count, then the outputs
    // pointer.
    recordWith(inputs, "process %d", sampleFrames);
    recordWith(outputs, "outputs");
}
void RecordingEffect::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    recordWith(inputs, "processReplacing %d", sampleFrames);
    recordWith(outputs, "outputs");
}
void RecordingEffect::open() { record("open"); }
void RecordingEffect::close() { record("close"); }
int32_t RecordingEffect::getProgram() {
    record("getProgram");
    return programAnswer.value_or(EffectBase::getProgram());
}
// Forwarded after recording, so the base keeps the program and getProgram can report it back.
void RecordingEffect::setProgram(int32_t program) {
    record("setProgram %d", program);
    EffectBase::setProgram(program);
}
void RecordingEffect::setProgramName(char* name) { recordWith(name, "setProgramName"); }
void RecordingEffect::getProgramName(char* name) { recordWith(name, "getProgramName"); }
void RecordingEffect::getParamLabel(int32_t index, char* label) { recordWith(label, "getParamLabel %d", index); }
void RecordingEffect::getParamDisplay(int32_t index, char* text) { recordWith(text, "getParamDisplay %d", index); }
void RecordingEffect::getParamName(int32_t index, char* text) { recordWith(text, "getParamName %d", index); }
float RecordingEffect::getVu() {
    record("getVu");
    return vuAnswer.value_or(EffectBase::getVu());
}
// As with getParameter, the base getChunk runs even when chunkAnswer overrides its result.
int32_t RecordingEffect::getChunk(void** data, bool isPreset) {
    recordWith(data, "getChunk preset=%d", isPreset);
    return chunkAnswer.value_or(EffectBase::getChunk(data, isPreset));
}
// The same chunkAnswer overrides both getChunk and setChunk.
int32_t RecordingEffect::setChunk(void* data, int32_t byteSize, bool isPreset) {
    recordWith(data, "setChunk %d preset=%d", byteSize, isPreset);
    return chunkAnswer.value_or(EffectBase::setChunk(data, byteSize, isPreset));
}
// Forwarded so the base knows the rate that the Hz and ms text helpers divide by.
void RecordingEffect::setSampleRate(float rate) {
    record("setSampleRate %g", static_cast<double>(rate));
    EffectBase::setSampleRate(rate);
}
void RecordingEffect::setBlockSize(int32_t size) {
    record("setBlockSize %d", size);
    EffectBase::setBlockSize(size);
}
// suspend and resume only record; nothing is forwarded to the base.
void RecordingEffect::suspend() { record("suspend"); }
void RecordingEffect::resume() { record("resume"); }
