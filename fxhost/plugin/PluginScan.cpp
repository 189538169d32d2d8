/*
 * Scans plug-in libraries and LV2 bundles, each in a forked child that loads them and writes a
 * report of length-prefixed fields back through a pipe, while the parent polls every pipe, kills
 * children past their deadline and parses the reports into ScannedPlugin entries. scanPlugins
 * starts children in startOrder, up to `jobs` at a time, and skips any path whose cached report
 * still matches its files. finish reaps each child and turns a signal, an empty report or a
 * cut-off report into an error. It keeps in ScanCache only reports without real failures. Results
 * are stored by input index, so the output follows the order of `paths` whatever order the
 * children finish in.
 */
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
#include <filesystem>
#include <system_error>

#include "plugin/Lv2Catalog.h"
#include "plugin/PluginLibrary.h"
#include "plugin/PluginSearch.h"
#include "plugin/ScanCache.h"
#include "plugin/ladspa/LadspaLibrary.h"
#include "util/Text.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The child's report: fields as "length:bytes", so any text passes.

void putRecord(std::string& report, const ScannedPlugin& s) {
    // A record is kind "ok", label, format name, uri, path, seven numbers, then name, vendor and
    // product. readReport reads the fields in exactly this order, so the two must change together.
    putField(report, "ok");
    putField(report, s.label);
    putField(report, formatName(s.format));
    putField(report, s.uri);
    putField(report, s.path);
    // Every number goes through one long long conversion, and readReport narrows each back with
    // strtoll and a cast to its field's type.
    for (long long v :
         {static_cast<long long>(s.uniqueID), static_cast<long long>(s.version), static_cast<long long>(s.flags),
          static_cast<long long>(s.inputs), static_cast<long long>(s.outputs), static_cast<long long>(s.params),
          static_cast<long long>(s.programs)})
        putField(report, std::to_string(v));
    for (const std::string& text : {s.identity.name, s.identity.vendor, s.identity.product})
        putField(report, trimmed(text));
}

// A failure is three fields: kind, label and message. The kind is "none" for a library that is not
// a plug-in and "error" otherwise, and readReport tells a failure from a record by its kind not
// being "ok".
void putFailure(std::string& report, const char* kind, const std::string& label, const std::string& message) {
    putField(report, kind);
    putField(report, label);
    putField(report, message);
}

// One plug-in of a library. Neither it nor its library is closed: whatever
// the plug-in would do then is no part of the scan (and some plug-ins
// crash in a clean-up before they were ever switched on).
void describe(std::string& report, const std::string& path, const std::string& label) {
    try {
        // A non-empty label selects one plug-in of a LADSPA library through the path:label form,
        // the same text ScannedPlugin::argument builds.
        PluginLibrary* library = openPluginLibrary(label.empty() ? path : path + ":" + label).release();
        Plugin* plugin = library->instantiate().release();
        // Only properties are read afterwards, and neither this rate nor this block size goes into
        // the record.
        plugin->open(44100.0, 512);
        ScannedPlugin s;
        // An empty label is recorded as classic, which also covers a LADSPA library whose labels
        // could not be listed.
        s.format = label.empty() ? PluginFormat::classic : PluginFormat::ladspa;
        s.label = label;
        s.path = path;
        s.uniqueID = plugin->uniqueId();
        s.version = plugin->version();
        s.flags = plugin->flags();
        s.inputs = plugin->numInputs();
        s.outputs = plugin->numOutputs();
        s.params = plugin->numParams();
        s.programs = plugin->numPrograms();
        s.identity = plugin->identity();
        putRecord(report, s);
    } catch (const NotAPluginError& e) {
        putFailure(report, "none", label, e.what());
    } catch (const std::exception& e) {
        putFailure(report, "error", label, e.what());
    }
}

// The plug-ins of a library, or of an LV2 bundle (as lilv reads them:
// nothing of the plug-in runs).
void describeAll(std::string& report, const std::string& path) {
    // Even an empty bundle writes one failure, so in this branch the child never sends an empty
    // report.
    if (isLv2Bundle(path)) {
        const std::vector<ScannedPlugin> found = listLv2Plugins({path});
        for (const ScannedPlugin& s : found)
            putRecord(report, s);
        if (found.empty())
            putFailure(report, "none", "", path + ": the bundle describes no plug-in");
        return;
    }
    std::vector<std::string> labels;
    try {
        // Only LADSPA libraries are asked for labels; every other library is described once as a
        // whole.
        if (libraryFormat(path) == PluginFormat::ladspa)
            labels = LadspaLibrary::labelsIn(path);
    } catch (const std::exception&) {
        // If listing fails, labels stay empty and the library is opened as a whole below, so the
        // failure still reaches the report.
        labels.clear();  // describe() reports it
    }
    if (labels.empty())
        describe(report, path, "");
    for (const std::string& label : labels)
        describe(report, path, label);
}

// Runs only in the forked child and leaves by _exit, so the parent's atexit handlers and stdio
// buffers are not run a second time.
[[noreturn]] void scanInChild(const std::string& path, int fd) {
    // A crash is the parent's to report, as a signal: no guard, no core file.
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ::signal(sig, SIG_DFL);
    // A zero core-size limit means a crashing plug-in leaves no core file behind.
    struct rlimit noCore {};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // What plug-ins print about themselves stays out of the listing.
    const int devNull = ::open("/dev/null", O_WRONLY);
    // If /dev/null cannot be opened, the child keeps the inherited output.
    if (devNull >= 0) {
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
    }
    // The report is built whole before anything is written, so a crash inside describeAll sends
    // nothing, and the parent then reports the signal.
    std::string report;
    describeAll(report, path);
    // The loop handles partial writes. On an error it stops early, and the shorter report then
    // fails in readReport.
    for (size_t done = 0; done < report.size();) {
        const ssize_t n = ::write(fd, report.data() + done, report.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::_exit(0);
}

// The records of one library's report; false where it ends early.
bool readReport(const std::string& path, const std::string& report, std::vector<ScannedPlugin>& out) {
    size_t pos = 0;
    std::string kind, field;
    while (pos < report.size()) {
        ScannedPlugin s;
        s.path = path;
        if (!takeField(report, pos, kind) || !takeField(report, pos, s.label))
            return false;
        if (kind != "ok") {
            takeField(report, pos, field);
            // The message already names the plug-in.
            const std::string prefix = s.argument() + ": ";
            // Starts-with test. Example: path /l/x.so with label amp gives the prefix
            // "/l/x.so:amp: ", so the message "/l/x.so:amp: no entry" is stored as "no entry".
            s.error = field.rfind(prefix, 0) == 0 ? field.substr(prefix.size()) : field;
            s.notAPlugin = kind == "none";
            out.push_back(s);
            continue;
        }
        takeField(report, pos, field);
        // Any other format name is read as classic.
        s.format = field == "ladspa" ? PluginFormat::ladspa
                   : field == "lv2"  ? PluginFormat::lv2
                                     : PluginFormat::classic;
        takeField(report, pos, s.uri);
        // The record's own path replaces the library path set above; for LV2 it is whatever
        // listLv2Plugins reported.
        takeField(report, pos, s.path);
        long long v[7] = {};
        for (long long& value : v) {
            takeField(report, pos, field);
            // A field that is not a number reads as 0.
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
        // Only the last field's success is checked.
        if (!takeField(report, pos, s.identity.product))
            return false;
        out.push_back(s);
    }
    return !out.empty();
}

// The signals scanInChild resets to default get their names; any other gets a number, so signal 9
// becomes "signal 9".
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

// One running scan: the index into paths and results, the pipe's read end, the bytes read so far,
// and the time after which it is killed.
struct Child {
    size_t index;
    pid_t pid;
    int fd;
    std::string report;
    Clock::time_point deadline;
};

// The biggest LV2 bundles first: one (a whole suite of plug-ins in one
// bundle) can take longer than everything else, and the others then fill
// the remaining cores around it.
std::vector<size_t> startOrder(const std::vector<std::string>& paths) {
    // Weight is the total size of a bundle's .ttl files, and libraries weigh 0. stable_sort keeps
    // equal weights in input order, so [a.so, big.lv2 (900), small.lv2 (100)] starts 1, 2, 0.
    std::vector<std::pair<uintmax_t, size_t>> weights;
    weights.reserve(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        uintmax_t bytes = 0;
        if (isLv2Bundle(paths[i])) {
            std::error_code ec;
            for (fs::recursive_directory_iterator it(paths[i], ec), end; !ec && it != end; it.increment(ec))
                if (it->path().extension() == ".ttl")
                    bytes += it->file_size(ec);
        }
        weights.emplace_back(bytes, i);
    }
    std::stable_sort(weights.begin(), weights.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<size_t> order(weights.size());
    std::transform(weights.begin(), weights.end(), order.begin(), [](const auto& w) { return w.second; });
    return order;
}

// A child that answered, ended or was killed: what it found, or why not.
void finish(const Child& c, ScannedPlugin& s, std::vector<ScannedPlugin>& found, ScanCache& cache) {
    // waitpid is retried when interrupted, so every child is reaped, including one just killed.
    int status = 0;
    while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(c.fd);
    // A timeout message set by the caller stays; the status would only show the SIGKILL.
    if (!s.error.empty())
        return;
    if (WIFSIGNALED(status))
        s.error = "the plug-in crashed (" + signalName(WTERMSIG(status)) + ") while scanned";
    else if (c.report.empty())
        s.error = "the plug-in ended the process (status " + std::to_string(WEXITSTATUS(status)) + ") while scanned";
    else if (!readReport(s.path, c.report, found))
        s.error = "the scan ended without an answer";
    else if (std::all_of(found.begin(), found.end(),
                         [](const ScannedPlugin& p) { return p.error.empty() || p.notAPlugin; }))
        cache.put(s.path, c.report);  // what may go otherwise next time is scanned again
}

}  // namespace

std::string ScannedPlugin::argument() const {
    if (format == PluginFormat::lv2)
        return uri;
    return label.empty() ? path : path + ":" + label;
}

std::vector<ScannedPlugin> scanPlugins(const std::vector<std::string>& paths, int jobs, int timeoutSeconds) {
    // results holds per-path errors and found holds per-path plug-ins, both indexed by position in
    // `paths`.
    std::vector<ScannedPlugin> results(paths.size());
    std::vector<std::vector<ScannedPlugin>> found(paths.size());
    std::vector<Child> running;
    const std::vector<size_t> order = startOrder(paths);
    ScanCache cache;
    size_t started = 0;
    // fork copies unflushed stdio buffers, and flushing first keeps the child's exit from printing
    // them twice.
    std::fflush(nullptr);  // a child must not inherit unwritten output
    while (started < paths.size() || !running.empty()) {
        // A `jobs` of zero or less still runs one child at a time.
        while (started < paths.size() && static_cast<int>(running.size()) < std::max(1, jobs)) {
            const size_t next = order[started++];
            results[next].path = paths[next];
            // A cached report is used without starting a child. If it fails to parse, its partial
            // entries are cleared below and the path is scanned again.
            if (const std::string* kept = cache.find(paths[next]))
                if (readReport(paths[next], *kept, found[next]))
                    continue;
            found[next].clear();
            int pipeFds[2];
            if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
                results[next].error = std::string("cannot scan: ") + std::strerror(errno);
                continue;
            }
            // The parent closes the write end before any later fork, so only this child holds it,
            // and end of file on the read end means this child is done.
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(pipeFds[0]);
                scanInChild(paths[next], pipeFds[1]);
            }
            ::close(pipeFds[1]);
            if (pid < 0) {
                ::close(pipeFds[0]);
                results[next].error = std::string("cannot scan: ") + std::strerror(errno);
                continue;
            }
            // The deadline counts from this child's start.
            running.push_back({next, pid, pipeFds[0], {}, Clock::now() + std::chrono::seconds(timeoutSeconds)});
        }
        // Every remaining path came from the cache or failed to start, and the outer condition
        // then ends the loop.
        if (running.empty())
            continue;

        std::vector<pollfd> fds;
        auto soonest = running[0].deadline;
        for (const Child& c : running) {
            fds.push_back({c.fd, POLLIN, 0});
            soonest = std::min(soonest, c.deadline);
        }
        // poll sleeps until the earliest deadline at most. A passed deadline gives a negative
        // wait, clamped to 0, and an interrupted poll just leaves revents at zero for this round.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now()).count();
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait)));

        // Walking backwards keeps fds[i] matched to running[i], because erasing only shifts
        // entries already visited.
        for (size_t i = running.size(); i-- > 0;) {
            Child& c = running[i];
            bool finished = false;
            // revents also reports hang-up, so a child's exit shows here and its read returns 0.
            if (fds[i].revents) {
                char buffer[4096];
                const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
                if (n > 0)
                    c.report.append(buffer, static_cast<size_t>(n));
                else if (n == 0 || errno != EINTR)
                    finished = true;
            }
            ScannedPlugin& s = results[c.index];
            // The deadline applies only to a child not already finished this round; a killed child
            // is reaped in finish.
            if (!finished && Clock::now() >= c.deadline) {
                ::kill(c.pid, SIGKILL);
                s.error = "did not answer within " + std::to_string(timeoutSeconds) + " s";
                finished = true;
            }
            if (!finished)
                continue;
            finish(c, s, found[c.index], cache);
            running.erase(running.begin() + static_cast<long>(i));
        }
    }
    // Writes only if some report was put.
    cache.save();
    std::vector<ScannedPlugin> all;
    // A path with its own error gives exactly that entry. Otherwise it gives its plug-ins,
    // per-plug-in failures from the report included.
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!results[i].error.empty())
            all.push_back(results[i]);
        else
            all.insert(all.end(), found[i].begin(), found[i].end());
    }
    return all;
}
