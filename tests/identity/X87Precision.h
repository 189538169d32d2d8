// Runs a test body at every precision of the x87 unit a host thread may
// have on Windows, where the C library's functions run on that unit.
#pragma once

#include <gtest/gtest.h>

namespace {

#if defined(_WIN32) && (defined(__i386__) || defined(__x86_64__))
unsigned short x87Control() {
    unsigned short cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
void setX87Control(unsigned short cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }
unsigned mxcsr() {
    unsigned csr;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    return csr & ~0x3Fu;  // without the sticky exception flags
}

// Runs `body` with the x87 unit at 53-bit precision (threads a Windows
// host creates) and at 64-bit (the runtime's default for the main thread),
// and checks that the plug-in left both control registers as it found them.
template <typename Body>
void atEveryX87Precision(Body body) {
    const unsigned short saved = x87Control();
    for (unsigned short precision : {0x200, 0x300}) {
        SCOPED_TRACE(precision == 0x200 ? "x87 at 53 bits" : "x87 at 64 bits");
        const unsigned short cw = static_cast<unsigned short>((saved & ~0x300) | precision);
        setX87Control(cw);
        const unsigned sse = mxcsr();
        body();
        EXPECT_EQ(x87Control(), cw);
        EXPECT_EQ(mxcsr(), sse);
        setX87Control(saved);
        if (testing::Test::HasFatalFailure())
            return;
    }
}
#else
template <typename Body>
void atEveryX87Precision(Body body) {
    body();
}
#endif

}  // namespace
