// The processing calls and parameter writes must not allocate. Every
// allocation in this binary goes through the replacements below, which
// count while a window is open.
#include <atomic>
#include <cstdlib>
#include <new>

#include "EffectHarness.h"

// The C allocator is replaced too, where no sanitizer owns it.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VEVARA_COUNT_MALLOC 1
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void count() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(std::size_t size) {
    count();
#ifdef VEVARA_COUNT_MALLOC
    void* p = __libc_malloc(size == 0 ? 1 : size);
#else
    void* p = std::malloc(size == 0 ? 1 : size);
#endif
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t align) {
    count();
    void* p = std::aligned_alloc(static_cast<std::size_t>(align),
                                 (size + static_cast<std::size_t>(align) - 1) & ~(static_cast<std::size_t>(align) - 1));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return operator new(size, align);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#ifdef VEVARA_COUNT_MALLOC
extern "C" {
void* malloc(std::size_t size) {
    count();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    count();
    return __libc_realloc(p, size);
}
}
#endif

namespace {

TEST(Allocation, NoneWhileProcessingOrWritingParameters) {
    // The counters themselves must see allocations, or a zero proves nothing.
    counting = true;
    delete new int(1);
    void* c = std::malloc(16);
    counting = false;
    std::free(c);
#ifdef VEVARA_COUNT_MALLOC
    ASSERT_EQ(allocations.load(), 2);
#else
    ASSERT_EQ(allocations.load(), 1);
#endif
    allocations = 0;

    Plugin p;
    const Stereo in = noise(512, 41);
    Stereo out(512);
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> index(0, 5), program(0, 15);

    counting = true;
    for (int block = 0; block < 2000; ++block) {
        p.set(index(rng), unit(rng));
        if (block % 50 == 0) p.selectProgram(program(rng));
        if (block % 97 == 0) p.dispatch(effMainsChanged, 0, block % 2);
        if (block % 2 == 0)
            p.replace(in, out);
        else
            p.accumulate(in, out);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
