// Some plug-ins print to stdout while they load or start; mixed into
// fxhost's own output, that chatter breaks the JSON scripts read. While
// one of these lives, stdout goes to stderr. Not for the audio path: it
// costs system calls.
#pragma once

#include <unistd.h>

#include <cstdio>

class ChatterAside {
public:
    ChatterAside() noexcept {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        if (saved_ >= 0 && ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            ::close(saved_);
            saved_ = -1;
        }
    }
    ~ChatterAside() {
        if (saved_ < 0)
            return;
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    ChatterAside(const ChatterAside&) = delete;
    ChatterAside& operator=(const ChatterAside&) = delete;

private:
    int saved_ = -1;
};
