/*
 * Replaces the global operator new and delete and, on glibc builds without an address or thread
 * sanitizer, also malloc, calloc, realloc and six pthread and semaphore wait functions, so that
 * each call passes through process-wide atomic counters. Every allocating path calls refuse(),
 * which counts the call while the window opened by realtime_probe::open is active and decides
 * whether it fails, either always or only at one armed call. The lock wrappers only count, then
 * forward to the C library's own functions, found with dlsym before main. Counting and refusal are
 * independent: refusal works with the window closed.
 */
#include "RealtimeProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>
#ifdef _WIN32
#include <malloc.h>
#endif

// The C allocator and the lock functions can be replaced where glibc
// offers its own under other names and no sanitizer has taken them.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VEVARA_PROBE_LIBC 1
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocationCount{0};
std::atomic<long> lockCount{0};
std::atomic<bool> refusing{false};
std::atomic<long> untilRefusal{0};  // counts down to the one refused allocation

// Counts the allocation; true when it must fail.
bool refuse() {
    // Counting happens before the refusal check, so a refused allocation still adds one to the
    // count.
    if (counting.load(std::memory_order_relaxed))
        allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (refusing.load(std::memory_order_relaxed))
        return true;
    // The call that moves untilRefusal from 1 to 0 is the refused one. With n = 3, fetch_sub
    // returns 3, then 2, then 1, so only the third call fails; after that the load sees 0 and
    // nothing more is refused.
    return untilRefusal.load(std::memory_order_relaxed) > 0 && untilRefusal.fetch_sub(1) == 1;
}

// Only the glibc lock wrappers call this, so other builds would warn about an unused function.
[[maybe_unused]] void countLock() {
    if (counting.load(std::memory_order_relaxed))
        lockCount.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(std::size_t size) {
    if (refuse())
        throw std::bad_alloc();
#ifdef VEVARA_PROBE_LIBC
    // Going to __libc_malloc rather than malloc keeps the replaced malloc from running refuse() a
    // second time for the same allocation. Size 0 is raised to 1 so that new(0) still returns a
    // distinct non-null pointer.
    void* p = __libc_malloc(size == 0 ? 1 : size);
#else
    void* p = std::malloc(size == 0 ? 1 : size);
#endif
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    const auto a = static_cast<std::size_t>(align);
#ifdef _WIN32
    return _aligned_malloc(size == 0 ? 1 : size, a);
#else
    // std::aligned_alloc requires the size to be a multiple of the alignment, so it is rounded up:
    // size 10 with alignment 16 gives (10 + 15) & ~15 = 16.
    return std::aligned_alloc(a, (size + a - 1) & ~(a - 1));
#endif
}

void freeAligned(void* p) {
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}
}  // namespace

namespace realtime_probe {
void open() {
    allocationCount = 0;
    lockCount = 0;
    counting = true;
}
void close() { counting = false; }
void refuseAllocations(bool on) { refusing = on; }
void refuseAllocationNumber(long n) { untilRefusal = n; }
long allocations() { return allocationCount.load(); }
long locks() { return lockCount.load(); }
bool seesMallocAndLocks() {
#ifdef VEVARA_PROBE_LIBC
    return true;
#else
    return false;
#endif
}
}  // namespace realtime_probe

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The nothrow forms reuse the throwing path and turn its bad_alloc into null, so refusal reaches
// them too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// allocateAligned does no refusal check of its own, so it is done here before it is called.
void* operator new(std::size_t size, std::align_val_t align) {
    if (refuse())
        throw std::bad_alloc();
    void* p = allocateAligned(size, align);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return operator new(size, align);
    } catch (...) {
        return nullptr;
    }
}
// Plain blocks come from malloc or __libc_malloc, both of which std::free accepts. Only aligned
// blocks need freeAligned, which matters on Windows.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { freeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { freeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { freeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { freeAligned(p); }

#ifdef VEVARA_PROBE_LIBC
extern "C" {
// A refused C allocation returns null as malloc does on failure, rather than throwing.
void* malloc(std::size_t size) {
    if (refuse())
        return nullptr;
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    if (refuse())
        return nullptr;
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    // When refused, p is untouched, as with any failed realloc.
    if (refuse())
        return nullptr;
    return __libc_realloc(p, size);
}
}

// The lock functions forward to the C library's own, looked up once
// before main; the dynamic linker takes no pthread lock while it does.
namespace {
template <typename F>
F next(const char* name) {
    // RTLD_NEXT skips this binary's own definition, so the lookup finds the C library's function
    // rather than the wrapper below.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
using MutexFn = int (*)(pthread_mutex_t*);
using RwFn = int (*)(pthread_rwlock_t*);
using SpinFn = int (*)(pthread_spinlock_t*);
using SemFn = int (*)(sem_t*);
MutexFn realMutexLock, realMutexTrylock;
RwFn realRdlock, realWrlock;
SpinFn realSpinLock;
SemFn realSemWait;
// Priority 101 makes this run before main and before constructors with larger priority numbers.
__attribute__((constructor(101))) void findLockFunctions() {
    realMutexLock = next<MutexFn>("pthread_mutex_lock");
    realMutexTrylock = next<MutexFn>("pthread_mutex_trylock");
    realRdlock = next<RwFn>("pthread_rwlock_rdlock");
    realWrlock = next<RwFn>("pthread_rwlock_wrlock");
    realSpinLock = next<SpinFn>("pthread_spin_lock");
    realSemWait = next<SemFn>("sem_wait");
}
}  // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* m) {
    countLock();
    // Until the lookup has run, or if it found nothing, the wrapper reports success without taking
    // the lock.
    return realMutexLock ? realMutexLock(m) : 0;
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
    countLock();
    return realMutexTrylock ? realMutexTrylock(m) : 0;
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    countLock();
    return realRdlock ? realRdlock(l) : 0;
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    countLock();
    return realWrlock ? realWrlock(l) : 0;
}
int pthread_spin_lock(pthread_spinlock_t* l) {
    countLock();
    return realSpinLock ? realSpinLock(l) : 0;
}
int sem_wait(sem_t* s) {
    countLock();
    return realSemWait ? realSemWait(s) : 0;
}
}
#endif
