/*
 * Runs count numbered tasks in up to jobs forked workers. Each worker gets task numbers over one
 * pipe and sends back a fixed-size TaskResult over another. runInWorkers installs the signal
 * handling, spawns workers and calls step() until no result pipe is open; each result goes to
 * done, and a false from done stops the handing out of tasks. A worker whose pipe closes is
 * reaped, any task it held is reported as lost, and the worker is replaced while tasks remain.
 */
#include "util/WorkerPool.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "util/HostError.h"

namespace {

// Set by onStop in both the parent and the workers; its value is the signal that is passed on to
// workers and returned.
volatile std::sig_atomic_t stopSignal = 0;
extern "C" void onStop(int sig) { stopSignal = sig; }

struct Worker {
    pid_t pid = -1;
    int taskFd = -1;    // the parent's end: task numbers go out
    int resultFd = -1;  // the parent's end: TaskResults come back
    // The task number this worker holds, or -1 when it is idle.
    long long busy = -1;
};

// Loops over short reads and EINTR; returns false on end of file, so a worker that exits partway
// through a message counts as gone.
bool readFull(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, p, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool writeFull(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, p, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Runs in the forked child. Exceptions become a status and a message, which snprintf cuts to fit
// result.text. It ends with _exit, so the child runs no destructors or atexit handlers copied from
// the parent.
[[noreturn]] void workerMain(int taskFd, int resultFd, const std::function<TaskResult(size_t)>& task) {
    // An interrupt stops the task in hand (render watches for it) and then
    // the worker: the parent hands out nothing more.
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    // The parent ignores SIGPIPE while the pool runs; the default restored here ends a worker that
    // writes after the parent's end has gone.
    std::signal(SIGPIPE, SIG_DFL);
    size_t index = 0;
    while (!stopSignal && readFull(taskFd, &index, sizeof index)) {
        TaskResult result;
        try {
            result = task(index);
        } catch (const HostError& e) {
            result.status = static_cast<int>(e.code());
            std::snprintf(result.text, sizeof result.text, "%s", e.what());
        } catch (const std::exception& e) {
            result.status = static_cast<int>(ExitCode::failure);
            std::snprintf(result.text, sizeof result.text, "%s", e.what());
        }
        std::fflush(nullptr);
        if (!writeFull(resultFd, &result, sizeof result))
            break;
    }
    std::fflush(nullptr);
    ::_exit(0);
}

class Pool {
public:
    Pool(size_t count, const std::function<TaskResult(size_t)>& task,
         const std::function<bool(size_t, const TaskResult&)>& done)
        : count_(count), task_(task), done_(done) {}

    void spawn() {
        int tasks[2], results[2];
        if (::pipe(tasks) != 0)
            throw HostError("fxhost", std::string("cannot start a worker: ") + std::strerror(errno));
        if (::pipe(results) != 0) {
            ::close(tasks[0]), ::close(tasks[1]);
            throw HostError("fxhost", std::string("cannot start a worker: ") + std::strerror(errno));
        }
        // Flushing before fork stops buffered output from being written twice, once by each
        // process.
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0)
            throw HostError("fxhost", std::string("cannot start a worker: ") + std::strerror(errno));
        if (pid == 0) {
            // Another worker's pipe held open here would never see its end.
            for (Worker& w : workers_)
                closeFd(w.taskFd), closeFd(w.resultFd);
            ::close(tasks[1]), ::close(results[0]);
            workerMain(tasks[0], results[1], task_);
        }
        ::close(tasks[0]), ::close(results[1]);
        Worker w;
        w.pid = pid;
        w.taskFd = tasks[1];
        w.resultFd = results[0];
        workers_.push_back(w);
        handOut(workers_.back());
    }

    // With no task to give, closing the task pipe lets the worker's read see end of file, so the
    // worker exits and its result pipe closes.
    void handOut(Worker& w) {
        if (tasksLeft() && writeFull(w.taskFd, &next_, sizeof next_))
            w.busy = static_cast<long long>(next_++);
        else
            closeFd(w.taskFd);
    }

    // Waits for the next result or the end of a worker.
    void step() {
        if (stopSignal && !stopped_)
            stop();
        std::vector<pollfd> fds;
        std::vector<size_t> which;
        for (size_t i = 0; i < workers_.size(); ++i)
            if (workers_[i].resultFd >= 0) {
                fds.push_back({workers_[i].resultFd, POLLIN, 0});
                which.push_back(i);
            }
        // Blocks with no timeout; a stop signal makes poll fail with EINTR, and the next step()
        // then calls stop().
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno != EINTR)
                throw HostError("fxhost", std::string("waiting for the workers: ") + std::strerror(errno));
            return;
        }
        for (size_t k = 0; k < fds.size(); ++k)
            if (fds[k].revents)
                receive(which[k]);
    }

    bool running() const {
        for (const Worker& w : workers_)
            if (w.resultFd >= 0)
                return true;
        return false;
    }

    bool tasksLeft() const { return next_ < count_ && !stopSignal && !halted_; }

private:
    // A complete read is a finished task. Anything else means the worker has ended: both pipes are
    // closed, the worker is reaped, and any task it held is reported.
    void receive(size_t i) {
        TaskResult result;
        if (readFull(workers_[i].resultFd, &result, sizeof result)) {
            const size_t index = static_cast<size_t>(workers_[i].busy);
            workers_[i].busy = -1;
            if (!done_(index, result))
                halted_ = true;
            handOut(workers_[i]);
            return;
        }
        Worker& w = workers_[i];
        closeFd(w.resultFd);
        closeFd(w.taskFd);
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        const long long lost = w.busy;
        w.busy = -1;
        if (lost >= 0) {
            TaskResult died;
            // Only an exit with ExitCode::crashed counts as a crash; death by a signal or any
            // other status is reported as a failure.
            const bool crashed = WIFEXITED(status) && WEXITSTATUS(status) == static_cast<int>(ExitCode::crashed);
            died.status = static_cast<int>(crashed ? ExitCode::crashed : ExitCode::failure);
            if (crashed)
                std::snprintf(died.text, sizeof died.text, "the plug-in crashed (see above); nothing written");
            else if (WIFSIGNALED(status))
                std::snprintf(died.text, sizeof died.text, "its worker died (%s); nothing written",
                              strsignal(WTERMSIG(status)));
            else
                std::snprintf(died.text, sizeof died.text, "its worker ended (status %d); nothing written",
                              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            if (!done_(static_cast<size_t>(lost), died))
                halted_ = true;
        }
        // Replacing the worker keeps the pool at full strength after a death partway through.
        if (tasksLeft())
            spawn();
    }

    // Passes the signal to each running worker and closes the task pipes of idle ones; busy
    // workers lose theirs in handOut once their result arrives.
    void stop() {
        stopped_ = true;
        for (Worker& w : workers_) {
            if (w.resultFd >= 0 && stopSignal)
                ::kill(w.pid, stopSignal);
            if (w.busy < 0)
                closeFd(w.taskFd);
        }
    }

    // task_ and done_ are references, so runInWorkers' arguments must outlive the pool.
    size_t count_, next_ = 0;
    bool stopped_ = false, halted_ = false;
    const std::function<TaskResult(size_t)>& task_;
    const std::function<bool(size_t, const TaskResult&)>& done_;
    std::vector<Worker> workers_;
};

// While it lives: SIGINT and SIGTERM are noted, not fatal, and a worker's
// end of a pipe going away is an error, not a signal.
class StopSignals {
public:
    // Clearing stopSignal keeps a signal from an earlier run from stopping this one.
    StopSignals() {
        stopSignal = 0;
        struct sigaction stop {};
        stop.sa_handler = onStop;
        sigemptyset(&stop.sa_mask);  // no SA_RESTART: poll returns at once
        ::sigaction(SIGINT, &stop, &int_);
        ::sigaction(SIGTERM, &stop, &term_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &pipe_);
    }
    ~StopSignals() {
        ::sigaction(SIGINT, &int_, nullptr);
        ::sigaction(SIGTERM, &term_, nullptr);
        ::sigaction(SIGPIPE, &pipe_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction int_ {
    }, term_{}, pipe_{};
};

}  // namespace

int runInWorkers(size_t count, int jobs, const std::function<TaskResult(size_t)>& task,
                 const std::function<bool(size_t, const TaskResult&)>& done) {
    const StopSignals signals;
    Pool pool(count, task, done);
    for (int j = 0; j < jobs && pool.tasksLeft(); ++j)
        pool.spawn();
    while (pool.running())
        pool.step();
    // 0 when every task was handed out, otherwise the signal that stopped the run.
    return stopSignal;
}
