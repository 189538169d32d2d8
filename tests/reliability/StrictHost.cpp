/*
 * Checks every call into the effect for side effects on the calling thread. A CallerStateCheck
 * captures the locale name, decimal point, rounding mode, enabled traps on glibc, and the SSE and
 * x87 control words on x86. When it is destroyed it takes a fresh capture and adds a test failure
 * naming the call if the two differ. StrictHost wraps each dispatcher, parameter and processing
 * call in such a check, and sends effClose from close() or its destructor.
 */
#include "StrictHost.h"

#include <cfenv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "EffectBase.h"
#include "createEffect.h"

CallerState CallerState::capture() {
    CallerState s{};
    // A null locale argument only queries the current name; a null answer is stored as "(null)" so
    // the comparison stays defined.
    const char* name = std::setlocale(LC_ALL, nullptr);
    std::snprintf(s.locale, sizeof s.locale, "%s", name ? name : "(null)");
    std::snprintf(s.decimalPoint, sizeof s.decimalPoint, "%s", std::localeconv()->decimal_point);
    s.rounding = std::fegetround();
#if defined(__GLIBC__)
    s.enabledTraps = fegetexcept();
#endif
#if defined(__x86_64__) || defined(__i386__)
    unsigned csr = 0;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    // The low six bits are sticky exception flags that ordinary arithmetic may set; only the
    // control bits must come back unchanged.
    s.sseControl = csr & ~0x3Fu;
    unsigned short cw = 0;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    s.x87Control = cw;
#endif
    return s;
}

bool CallerState::operator==(const CallerState& o) const {
    return std::strcmp(locale, o.locale) == 0 && std::strcmp(decimalPoint, o.decimalPoint) == 0 &&
           rounding == o.rounding && enabledTraps == o.enabledTraps && sseControl == o.sseControl &&
           x87Control == o.x87Control;
}

std::string CallerState::describe() const {
    char text[320];
    std::snprintf(text, sizeof text, "locale %s, point '%s', rounding %d, traps %#x, mxcsr %#x, x87 %#x",
                  locale, decimalPoint, rounding, enabledTraps, sseControl, x87Control);
    return text;
}

CallerStateCheck::~CallerStateCheck() {
    const CallerState after = CallerState::capture();
    if (!(after == before)) {
        ADD_FAILURE() << call << " changed the caller's state\n  before: " << before.describe()
                      << "\n  after:  " << after.describe();
    }
}

void useHostLocale() {
    // The static initialiser runs once per process; if neither spelling of the UTF-8 C locale
    // exists, the locale is left as it was.
    static const bool done = [] {
        if (!std::setlocale(LC_ALL, "C.UTF-8")) std::setlocale(LC_ALL, "C.utf8");
        return true;
    }();
    (void)done;
}

intptr_t strictHostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

StrictHost::StrictHost() {
    useHostLocale();
    EffectBase* object;
    {
        // The braces end the check before the null test, so a state change during creation is
        // reported even when creation returned null.
        CallerStateCheck check("creation");
        object = createEffect(strictHostCallback);
    }
    if (object == nullptr) throw std::runtime_error("createEffect returned null");
    effect = object->getAEffect();
}

StrictHost::StrictHost(AEffect* record) : effect(record) {
    useHostLocale();
    if (effect == nullptr) throw std::runtime_error("no record");
}

StrictHost::~StrictHost() {
    if (effect != nullptr) close();
}

intptr_t StrictHost::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    CallerStateCheck check("dispatcher");
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void StrictHost::set(int32_t index, float value) {
    CallerStateCheck check("setParameter");
    effect->setParameter(effect, index, value);
}

float StrictHost::get(int32_t index) {
    CallerStateCheck check("getParameter");
    return effect->getParameter(effect, index);
}

std::optional<std::string> StrictHost::text(int32_t opcode, int32_t index) {
    // 24 text bytes followed by 32 guard bytes, all preset to the guard value so that any write
    // shows.
    unsigned char buffer[textBytes + 32];
    std::memset(buffer, guardByte, sizeof buffer);
    dispatch(opcode, index, 0, buffer);
    for (size_t i = textBytes; i < sizeof buffer; ++i) {
        if (buffer[i] != guardByte) {
            ADD_FAILURE() << "opcode " << opcode << " index " << index << " wrote past its "
                          << textBytes << "-byte buffer at " << i;
            break;
        }
    }
    bool touched = false;
    // Any changed byte among the first 24 counts as written; a text made only of guard-valued
    // bytes would read as untouched.
    for (size_t i = 0; i < textBytes; ++i) touched = touched || buffer[i] != guardByte;
    if (!touched) return std::nullopt;
    // With no NUL inside the 24 bytes, all 24 are returned so the failure still carries the text.
    const void* end = std::memchr(buffer, 0, textBytes);
    if (end == nullptr) {
        ADD_FAILURE() << "opcode " << opcode << " index " << index << " left an unterminated text";
        return std::string(reinterpret_cast<char*>(buffer), textBytes);
    }
    return std::string(reinterpret_cast<char*>(buffer));
}

void StrictHost::run(bool replacing, float* const* inputs, float* const* outputs, int32_t frames) {
    CallerStateCheck check(replacing ? "processReplacing" : "process");
    (replacing ? effect->processReplacing : effect->process)(effect, const_cast<float**>(inputs),
                                                             const_cast<float**>(outputs), frames);
}

void StrictHost::close() {
    intptr_t answer;
    {
        CallerStateCheck check("effClose");
        answer = effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    // The record is dropped before the answer is checked, so the destructor never sends effClose a
    // second time; effClose must answer 1.
    effect = nullptr;
    EXPECT_EQ(answer, 1);
}
