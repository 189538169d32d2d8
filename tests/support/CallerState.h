// What a plug-in call must not change behind the host's back: the
// process's locale and the caller's floating-point control state.
#pragma once

#include <string>

// What a plug-in call must not change behind the host's back. Fixed-size
// fields only: captured inside allocation-counting windows too.
struct CallerState {
    char locale[160];
    char decimalPoint[8];
    int rounding;
    int enabledTraps;
    unsigned sseControl;  // MXCSR without its sticky status flags
    unsigned short x87Control;

    static CallerState capture();
    bool operator==(const CallerState& other) const;
    std::string describe() const;
};

// Checks the caller's state when it goes out of scope.
class CallerStateCheck {
public:
    explicit CallerStateCheck(const char* what) : call(what), before(CallerState::capture()) {}
    ~CallerStateCheck();

private:
    const char* call;
    CallerState before;
};

// Selects a named locale other than "C" once, so that a plug-in that
// resets the locale is seen.
void useHostLocale();
