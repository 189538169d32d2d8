// The worker an LV2 plug-in hands slow jobs to. fxhost renders offline, so
// the work runs between blocks, in the order scheduled, and its responses
// reach the plug-in before its next run.
#pragma once

#include <lilv/lilv.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <string>
#include <vector>

class Lv2Worker {
public:
    // `plugin` names the plug-in for the crash guard; kept by reference.
    explicit Lv2Worker(const std::string& plugin);
    Lv2Worker(const Lv2Worker&) = delete;
    Lv2Worker& operator=(const Lv2Worker&) = delete;

    LV2_Worker_Schedule* scheduleFeature() { return &schedule_; }
    // Once instantiated; a plug-in without the worker interface gets none.
    void attach(LilvInstance* instance);
    // Runs the jobs scheduled so far and delivers their responses.
    void runPending();
    // After each run: the jobs, their responses, then the end of the run.
    void afterRun();

private:
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data);
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data);
    static LV2_Worker_Status push(std::vector<uint8_t>& queue, uint32_t size, const void* data);

    const std::string& plugin_;
    LV2_Worker_Schedule schedule_;
    LV2_Handle handle_ = nullptr;
    const LV2_Worker_Interface* interface_ = nullptr;
    // Messages as [size][bytes], in room reserved up front: the plug-in
    // schedules from its run.
    std::vector<uint8_t> jobs_, responses_, current_;
};
