// Counts heap allocations and lock acquisitions while a window is open.
// Linking RealtimeProbe.cpp into a test binary replaces the global
// operator new/delete and, with glibc where no sanitizer owns them, the C
// allocator and the pthread lock functions, so give it a binary of its own.
#pragma once

namespace realtime_probe {

void open();   // start counting from zero
void close();  // stop counting
long allocations();
long locks();

// While set, every allocation fails: operator new throws (its nothrow
// forms give null) and, where the probe sees it, malloc gives null.
void refuseAllocations(bool refuse);
// Only the n-th allocation from now fails (n >= 1), so that each
// allocation of a sequence can be made to fail alone; 0 stops it.
void refuseAllocationNumber(long n);

// False where a sanitizer intercepts the C allocator and the locks
// itself, or the C library offers no way around them (not glibc); then
// only operator new is seen.
bool seesMallocAndLocks();

}  // namespace realtime_probe
