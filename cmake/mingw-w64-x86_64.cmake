# 64-bit Windows DLL, cross-built with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix).
set(VEVARA_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
