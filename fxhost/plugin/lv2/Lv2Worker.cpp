/*
 * Runs an LV2 plug-in's worker jobs synchronously, between render blocks. The plug-in's schedule
 * callback appends each job to a byte queue. runPending hands the queued jobs to the plug-in's
 * work function, whose respond callback appends to a second queue, and then delivers those
 * responses through work_response. afterRun does the same and then calls end_run. All queues hold
 * length-prefixed messages in memory reserved once in the constructor.
 */
#include "plugin/lv2/Lv2Worker.h"

#include <cstring>

#include "plugin/CrashGuard.h"

namespace {

constexpr size_t kQueueBytes = 1 << 16;

// Calls F(size, bytes) for each message in QUEUE.
template <class F>
void forEach(const std::vector<uint8_t>& queue, F f) {
    size_t at = 0;
    // Stops once fewer bytes remain than a size header needs.
    while (at + sizeof(uint32_t) <= queue.size()) {
        uint32_t size;
        std::memcpy(&size, queue.data() + at, sizeof size);
        at += sizeof size;
        f(size, queue.data() + at);
        at += size;
    }
}

}  // namespace

Lv2Worker::Lv2Worker(const std::string& plugin) : plugin_(plugin), schedule_{this, schedule} {
    jobs_.reserve(kQueueBytes);
    responses_.reserve(kQueueBytes);
    current_.reserve(kQueueBytes);
}

void Lv2Worker::attach(LilvInstance* instance) {
    handle_ = lilv_instance_get_handle(instance);
    crashGuard::PluginCall call(plugin_, "extension_data");
    interface_ =
        static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance, LV2_WORKER__interface));
}

LV2_Worker_Status Lv2Worker::push(std::vector<uint8_t>& queue, uint32_t size, const void* data) {
    // A message needs four bytes for its size plus its body. One that would pass the reserved
    // capacity is refused rather than letting the vector grow, so a push never allocates. With
    // 65530 of 65536 bytes in use, a 4-byte job needing 8 bytes is refused.
    if (queue.size() + sizeof size + size > queue.capacity())
        return LV2_WORKER_ERR_NO_SPACE;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const uint8_t* sizeBytes = reinterpret_cast<const uint8_t*>(&size);
    queue.insert(queue.end(), sizeBytes, sizeBytes + sizeof size);
    queue.insert(queue.end(), bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status Lv2Worker::schedule(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
    Lv2Worker* w = static_cast<Lv2Worker*>(handle);
    // Without a worker interface nothing could run the job, so scheduling fails.
    return w->interface_ ? push(w->jobs_, size, data) : LV2_WORKER_ERR_UNKNOWN;
}

LV2_Worker_Status Lv2Worker::respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    Lv2Worker* w = static_cast<Lv2Worker*>(handle);
    return push(w->responses_, size, data);
}

void Lv2Worker::runPending() {
    if (!interface_)
        return;
    // Work may schedule more work: each round takes what is queued now.
    while (!jobs_.empty()) {
        // Swapping takes the batch out, so jobs that work schedules land in the emptied jobs_ for
        // the next round. Both vectors keep their reserved room through the swap.
        current_.swap(jobs_);
        jobs_.clear();
        forEach(current_, [&](uint32_t size, const uint8_t* data) {
            crashGuard::PluginCall call(plugin_, "work");
            interface_->work(handle_, respond, this, size, data);
        });
        current_.clear();
    }
    // Responses go out only after every round of jobs has run.
    if (interface_->work_response && !responses_.empty()) {
        current_.swap(responses_);
        responses_.clear();
        forEach(current_, [&](uint32_t size, const uint8_t* data) {
            crashGuard::PluginCall call(plugin_, "work_response");
            interface_->work_response(handle_, size, data);
        });
        current_.clear();
    }
}

void Lv2Worker::afterRun() {
    if (!interface_)
        return;
    runPending();
    if (interface_->end_run) {
        crashGuard::PluginCall call(plugin_, "end_run");
        interface_->end_run(handle_);
    }
}
