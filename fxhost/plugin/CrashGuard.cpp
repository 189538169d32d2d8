#include "plugin/CrashGuard.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/HostError.h"

namespace crashGuard {
namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
const char* const kSignalNames[] = {"SIGSEGV", "SIGBUS", "SIGILL", "SIGFPE", "SIGABRT"};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction previous[kSignalCount];

// Read by the handler: plain pointers set and cleared around each call.
const char* volatile currentPlugin = nullptr;
const char* volatile currentCall = nullptr;
volatile int currentOpcode = -1;
const char* volatile currentOpcodeName = nullptr;

// The plug-in's last call that returned. A plug-in that damages memory
// brings the host down later, in its own code: the handler blames that
// call. Two slots, so that the handler never reads one half written.
struct LastCall {
    char plugin[4096];
    const char* call;
    int opcode;
    const char* opcodeName;
};
LastCall lastCalls[2];
volatile sig_atomic_t lastSlot = -1;

// Fixed slots, since the handler may not allocate.
constexpr int kTempSlots = 32;
constexpr size_t kPathMax = 4096;
char tempPaths[kTempSlots][kPathMax];
volatile sig_atomic_t tempUsed[kTempSlots];

// The handler runs on its own stack: a plug-in that overflows its stack
// leaves none to run on.
alignas(16) char altStack[64 * 1024];

void put(char* line, size_t& len, const char* text) {
    while (*text && len + 1 < 1024)
        line[len++] = *text++;
}

void putNumber(char* line, size_t& len, int value) {
    char digits[16];
    int n = 0;
    unsigned v = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < 15);
    if (value < 0)
        put(line, len, "-");
    while (n > 0 && len + 1 < 1024)
        line[len++] = digits[--n];
}

void putCall(char* line, size_t& len, const char* call, int opcode, const char* opcodeName) {
    put(line, len, call);
    if (opcode < 0)
        return;
    put(line, len, " (");
    if (opcodeName) {
        put(line, len, opcodeName);
    } else {
        put(line, len, "opcode ");
        putNumber(line, len, opcode);
    }
    put(line, len, ")");
}

bool same(const char* a, const char* b) {
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

void putAfter(char* line, size_t& len, const LastCall& last) {
    if (same(last.call, "loading the library")) {
        put(line, len, "after the plug-in's library was loaded");
    } else if (same(last.call, "unloading the library")) {
        put(line, len, "after the plug-in's library was unloaded");
    } else {
        put(line, len, "after the plug-in's ");
        putCall(line, len, same(last.call, "the entry point") ? "entry point" : last.call, last.opcode,
                last.opcodeName);
        put(line, len, " returned");
    }
}

void removeTempFiles() {
    for (int i = 0; i < kTempSlots; ++i)
        if (tempUsed[i])
            ::unlink(tempPaths[i]);
}

extern "C" void onCrash(int sig) {
    int which = 0;
    while (which < kSignalCount && kSignals[which] != sig)
        ++which;
    const int savedErrno = errno;
    removeTempFiles();
    const char* plugin = currentPlugin;
    const char* call = currentCall;
    const int slot = lastSlot;
    const bool inCall = plugin && call;
    if (which == kSignalCount || (!inCall && slot < 0)) {
        // No plug-in to blame: let the previous handler (or the default
        // action) see the signal as if the guard were not there.
        if (which < kSignalCount)
            ::sigaction(sig, &previous[which], nullptr);
        errno = savedErrno;
        if (sig == SIGABRT)
            ::raise(sig);
        return;  // a fault recurs on return and reaches the restored handler
    }
    char line[1024];
    size_t len = 0;
    put(line, len, "fxhost: ");
    if (inCall) {
        put(line, len, plugin);
        put(line, len, ": the plug-in crashed (");
        put(line, len, kSignalNames[which]);
        put(line, len, ") in ");
        putCall(line, len, call, currentOpcode, currentOpcodeName);
    } else {
        const LastCall& last = lastCalls[slot];
        put(line, len, last.plugin);
        put(line, len, ": crashed (");
        put(line, len, kSignalNames[which]);
        put(line, len, ") ");
        putAfter(line, len, last);
        put(line, len, "; the plug-in has likely damaged memory");
    }
    line[len++] = '\n';
    ssize_t ignored = ::write(STDERR_FILENO, line, len);
    (void)ignored;
    ::_exit(static_cast<int>(ExitCode::crashed));
}

}  // namespace

void install() {
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof altStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = onCrash;
    action.sa_flags = SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &previous[i]);
}

PluginCall::PluginCall(const std::string& plugin, const char* call, int opcode, const char* opcodeName) noexcept
    : plugin_(currentPlugin),
      call_(currentCall),
      opcode_(currentOpcode),
      opcodeName_(currentOpcodeName),
      progName_(program_invocation_short_name) {
    currentPlugin = plugin.c_str();
    currentCall = call;
    currentOpcode = opcode;
    currentOpcodeName = opcodeName;
    // What the plug-in prints about itself (a failed assertion, say) should
    // not read as fxhost's own message.
    const size_t slash = plugin.rfind('/');
    program_invocation_short_name = const_cast<char*>(plugin.c_str() + (slash == std::string::npos ? 0 : slash + 1));
}

PluginCall::~PluginCall() {
    if (!plugin_) {
        const int slot = lastSlot == 0 ? 1 : 0;
        LastCall& last = lastCalls[slot];
        const size_t n = std::min(std::strlen(currentPlugin), sizeof last.plugin - 1);
        std::memcpy(last.plugin, currentPlugin, n);
        last.plugin[n] = '\0';
        last.call = currentCall;
        last.opcode = currentOpcode;
        last.opcodeName = currentOpcodeName;
        lastSlot = slot;
    }
    currentPlugin = plugin_;
    currentCall = call_;
    currentOpcode = opcode_;
    currentOpcodeName = opcodeName_;
    program_invocation_short_name = progName_;
}

void addTempFile(const std::string& path) {
    if (path.size() >= kPathMax)
        return;
    for (int i = 0; i < kTempSlots; ++i)
        if (!tempUsed[i]) {
            std::memcpy(tempPaths[i], path.c_str(), path.size() + 1);
            tempUsed[i] = 1;
            return;
        }
}

void removeTempFile(const std::string& path) {
    for (int i = 0; i < kTempSlots; ++i)
        if (tempUsed[i] && path == tempPaths[i]) {
            tempUsed[i] = 0;
            return;
        }
}

}  // namespace crashGuard
