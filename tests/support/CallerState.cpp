/*
 * Captures the caller's locale and floating-point control state and compares it around a call. A
 * CallerStateCheck records a snapshot when constructed and takes another when it goes out of
 * scope, adding a test failure with both descriptions if any field differs. useHostLocale switches
 * once to a UTF-8 C locale, so a plug-in that resets to "C" shows up.
 */
#include "CallerState.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <clocale>
#include <cstdio>
#include <cstring>

CallerState CallerState::capture() {
    CallerState s{};
    const char* name = std::setlocale(LC_ALL, nullptr);
    // snprintf truncates to the array and always terminates, so strcmp in operator== stays inside
    // both arrays.
    std::snprintf(s.locale, sizeof s.locale, "%s", name ? name : "(null)");
    std::snprintf(s.decimalPoint, sizeof s.decimalPoint, "%s", std::localeconv()->decimal_point);
    s.rounding = std::fegetround();
#if defined(__GLIBC__)
    s.enabledTraps = fegetexcept();
#endif
#if defined(__x86_64__) || defined(__i386__)
    unsigned csr = 0;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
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
    std::snprintf(text, sizeof text, "locale %s, point '%s', rounding %d, traps %#x, mxcsr %#x, x87 %#x", locale,
                  decimalPoint, rounding, enabledTraps, sseControl, x87Control);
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
    static const bool done = [] {
        if (!std::setlocale(LC_ALL, "C.UTF-8"))
            std::setlocale(LC_ALL, "C.utf8");
        return true;
    }();
    (void)done;
}
