// Tasks run in child processes, a few at a time: a plug-in that crashes
// takes one worker down, not fxhost, and the crash guard in that worker has
// already removed its files and said what happened. A worker that dies is
// replaced while tasks are left.
#pragma once

#include <cstddef>
#include <functional>

struct TaskResult {
    int status = 0;     // an ExitCode
    char text[2048]{};  // what to print for the task: its line, or its error
};

// Runs tasks 0 .. count - 1 in `jobs` workers forked from this process,
// handing each worker the next task as it finishes one. `task` runs in a
// worker; `done` in this process, once per task, in the order they finish
// (a task whose worker died gets status 3 if the crash guard ended it, else
// 1, and a text saying so); where it answers false, no further task starts. SIGINT and SIGTERM stop handing out tasks
// and reach the workers; the tasks not started are not reported. Returns the signal that stopped the run, or 0.
int runInWorkers(size_t count, int jobs, const std::function<TaskResult(size_t)>& task,
                 const std::function<bool(size_t, const TaskResult&)>& done);
