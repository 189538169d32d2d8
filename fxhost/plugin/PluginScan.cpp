#include "plugin/PluginScan.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "plugin/PluginLibrary.h"
#include "util/Text.h"

namespace {

using Clock = std::chrono::steady_clock;

// The child's report: fields as "length:bytes", so any text passes.
void putField(std::string& out, const std::string& field) { out += std::to_string(field.size()) + ":" + field; }

bool takeField(const std::string& in, size_t& pos, std::string& field) {
    const size_t colon = in.find(':', pos);
    if (colon == std::string::npos)
        return false;
    const size_t length = std::strtoul(in.c_str() + pos, nullptr, 10);
    if (colon + 1 + length > in.size())
        return false;
    field = in.substr(colon + 1, length);
    pos = colon + 1 + length;
    return true;
}

[[noreturn]] void scanInChild(const std::string& path, int fd) {
    // A crash is the parent's to report, as a signal: no guard, no core file.
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ::signal(sig, SIG_DFL);
    struct rlimit noCore {};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // What plug-ins print about themselves stays out of the listing.
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
    }
    std::string report;
    try {
        const std::unique_ptr<PluginLibrary> library = openPluginLibrary(path);
        const std::unique_ptr<Plugin> plugin = library->instantiate();
        plugin->open(44100.0, 512);
        const PluginIdentity id = plugin->identity();
        putField(report, "ok");
        for (long long v : {static_cast<long long>(plugin->uniqueId()), static_cast<long long>(plugin->version()),
                            static_cast<long long>(plugin->flags()), static_cast<long long>(plugin->numInputs()),
                            static_cast<long long>(plugin->numOutputs()), static_cast<long long>(plugin->numParams()),
                            static_cast<long long>(plugin->numPrograms())})
            putField(report, std::to_string(v));
        for (const std::string& text : {id.name, id.vendor, id.product})
            putField(report, trimmed(text));
    } catch (const NotAPluginError& e) {
        report.clear();
        putField(report, "none");
        putField(report, e.what());
    } catch (const std::exception& e) {
        report.clear();
        putField(report, "error");
        putField(report, e.what());
    }
    for (size_t done = 0; done < report.size();) {
        const ssize_t n = ::write(fd, report.data() + done, report.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // Whatever the plug-in would do on closing or unloading is no part of
    // the scan.
    ::_exit(0);
}

void readReport(ScannedPlugin& s, const std::string& report) {
    size_t pos = 0;
    std::string kind, field;
    if (!takeField(report, pos, kind)) {
        s.error = "the scan ended without an answer";
        return;
    }
    if (kind != "ok") {
        takeField(report, pos, field);
        // The message already names the file.
        const std::string prefix = s.path + ": ";
        s.error = field.rfind(prefix, 0) == 0 ? field.substr(prefix.size()) : field;
        s.notAPlugin = kind == "none";
        return;
    }
    long long v[7] = {};
    for (long long& value : v) {
        takeField(report, pos, field);
        value = std::strtoll(field.c_str(), nullptr, 10);
    }
    s.uniqueID = static_cast<int32_t>(v[0]);
    s.version = static_cast<int32_t>(v[1]);
    s.flags = static_cast<int32_t>(v[2]);
    s.inputs = static_cast<int>(v[3]);
    s.outputs = static_cast<int>(v[4]);
    s.params = static_cast<int>(v[5]);
    s.programs = static_cast<int>(v[6]);
    takeField(report, pos, s.identity.name);
    takeField(report, pos, s.identity.vendor);
    takeField(report, pos, s.identity.product);
}

std::string signalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal " + std::to_string(sig);
    }
}

struct Child {
    size_t index;
    pid_t pid;
    int fd;
    std::string report;
    Clock::time_point deadline;
};

}  // namespace

std::vector<ScannedPlugin> scanPlugins(const std::vector<std::string>& paths, int jobs, int timeoutSeconds) {
    std::vector<ScannedPlugin> results(paths.size());
    std::vector<Child> running;
    size_t next = 0;
    std::fflush(nullptr);  // a child must not inherit unwritten output
    while (next < paths.size() || !running.empty()) {
        while (next < paths.size() && static_cast<int>(running.size()) < std::max(1, jobs)) {
            results[next].path = paths[next];
            int pipeFds[2];
            if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
                results[next++].error = std::string("cannot scan: ") + std::strerror(errno);
                continue;
            }
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(pipeFds[0]);
                scanInChild(paths[next], pipeFds[1]);
            }
            ::close(pipeFds[1]);
            if (pid < 0) {
                ::close(pipeFds[0]);
                results[next++].error = std::string("cannot scan: ") + std::strerror(errno);
                continue;
            }
            running.push_back({next++, pid, pipeFds[0], {}, Clock::now() + std::chrono::seconds(timeoutSeconds)});
        }
        if (running.empty())
            continue;

        std::vector<pollfd> fds;
        auto soonest = running[0].deadline;
        for (const Child& c : running) {
            fds.push_back({c.fd, POLLIN, 0});
            soonest = std::min(soonest, c.deadline);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now()).count();
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait)));

        for (size_t i = running.size(); i-- > 0;) {
            Child& c = running[i];
            bool finished = false;
            if (fds[i].revents) {
                char buffer[4096];
                const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
                if (n > 0)
                    c.report.append(buffer, static_cast<size_t>(n));
                else if (n == 0 || errno != EINTR)
                    finished = true;
            }
            ScannedPlugin& s = results[c.index];
            if (!finished && Clock::now() >= c.deadline) {
                ::kill(c.pid, SIGKILL);
                s.error = "did not answer within " + std::to_string(timeoutSeconds) + " s";
                finished = true;
            }
            if (!finished)
                continue;
            int status = 0;
            while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
            }
            ::close(c.fd);
            if (s.error.empty()) {
                if (WIFSIGNALED(status))
                    s.error = "the plug-in crashed (" + signalName(WTERMSIG(status)) + ") while scanned";
                else if (c.report.empty())
                    s.error = "the plug-in ended the process (status " + std::to_string(WEXITSTATUS(status)) +
                              ") while scanned";
                else
                    readReport(s, c.report);
            }
            running.erase(running.begin() + static_cast<long>(i));
        }
    }
    return results;
}
