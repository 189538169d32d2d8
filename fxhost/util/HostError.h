// The one way fxhost reports a failure: the thing that failed, the
// problem, and whether the user asked for something impossible (usage) or
// the world got in the way (runtime).
#pragma once

#include <stdexcept>
#include <string>

// crashed: a plug-in took the process down (see CrashGuard.h).
enum class ExitCode : int { ok = 0, failure = 1, usage = 2, crashed = 3 };

class HostError : public std::runtime_error {
public:
    HostError(std::string thing, std::string problem, ExitCode code = ExitCode::failure)
        : std::runtime_error(thing + ": " + problem), code_(code) {}
    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};

inline HostError usageError(std::string thing, std::string problem) {
    return HostError(std::move(thing), std::move(problem), ExitCode::usage);
}

// SIGINT or SIGTERM stopped the work: main reports it once everything is
// cleaned up, then dies by the same signal so a shell loop stops too.
class Interrupted : public HostError {
public:
    Interrupted(std::string thing, int signal) : HostError(std::move(thing), "interrupted"), signal_(signal) {}
    int signal() const { return signal_; }

private:
    int signal_;
};
