# Shared part of the Windows toolchain files: VEVARA_MINGW_ARCH is set by
# the including file. The -posix compilers have std::thread; the threads
# library, libgcc and the C++ runtime are linked in statically, so binaries
# need only KERNEL32 and the C runtime. Programs run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VEVARA_MINGW_ARCH})
set(VEVARA_TRIPLE ${VEVARA_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${VEVARA_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEVARA_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VEVARA_TRIPLE}-windres)
set(CMAKE_NM ${VEVARA_TRIPLE}-nm)
set(CMAKE_OBJDUMP ${VEVARA_TRIPLE}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${VEVARA_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
