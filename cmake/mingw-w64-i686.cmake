# 32-bit Windows DLL, cross-built with Debian's mingw-w64 (g++-mingw-w64-i686-posix).
# Floating point must stay in SSE2 registers: on the x87 unit every
# rounding step changes and the output differs from the first frame.
set(VEVARA_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
