#pragma once
#include <atomic>

// Hands whole values from any number of writer threads to one reader thread
// without locks or allocation. A writer claims a free slot, fills it and
// swaps it into `latest`, freeing the value it displaced (the reader never
// saw it). The reader swaps `latest` out, copies the value and frees the
// slot. A slot is busy for at most: `latest`, one per writer, one while the
// reader copies, so SlotCount >= writers + 2 means no writer ever waits.
template <typename T, int SlotCount = 8>
class SnapshotCell {
    static_assert(SlotCount >= 3, "one writer needs three slots");

public:
    SnapshotCell() noexcept {
        for (Slot& s : slots)
            s.busy.store(false, std::memory_order_relaxed);
    }
    SnapshotCell(const SnapshotCell&) = delete;
    SnapshotCell& operator=(const SnapshotCell&) = delete;

    // Any thread. Lock-free; with more than SlotCount - 2 concurrent writers
    // a writer may retry until the reader or another writer frees a slot.
    void publish(const T& value) noexcept {
        Slot* slot = claim();
        slot->value = value;
        Slot* displaced = latest.exchange(slot, std::memory_order_acq_rel);
        if (displaced != nullptr)
            displaced->busy.store(false, std::memory_order_release);
    }

    // Reader only: cheap check for a value not yet taken.
    bool pending() const noexcept { return latest.load(std::memory_order_relaxed) != nullptr; }

    // Reader only: copies the newest published value into `out` and returns
    // true, or returns false and leaves `out` alone when there is none.
    bool take(T& out) noexcept {
        Slot* slot = latest.exchange(nullptr, std::memory_order_acquire);
        if (slot == nullptr)
            return false;
        out = slot->value;
        slot->busy.store(false, std::memory_order_release);
        return true;
    }

private:
    struct Slot {
        T value{};
        std::atomic<bool> busy;
    };

    Slot* claim() noexcept {
        for (;;) {
            for (Slot& s : slots) {
                bool expected = false;
                if (!s.busy.load(std::memory_order_relaxed) &&
                    s.busy.compare_exchange_strong(expected, true, std::memory_order_acquire,
                                                   std::memory_order_relaxed))
                    return &s;
            }
        }
    }

    Slot slots[SlotCount];
    std::atomic<Slot*> latest{nullptr};
};
