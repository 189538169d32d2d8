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

// False where a sanitizer intercepts the C allocator and the locks
// itself, or the C library offers no way around them (not glibc); then
// only operator new is seen.
bool seesMallocAndLocks();

}  // namespace realtime_probe
