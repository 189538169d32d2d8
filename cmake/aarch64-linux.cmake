# 64-bit Arm Linux build with clang and Debian's arm64 cross libraries
# (libstdc++-12-dev-arm64-cross, binutils-aarch64-linux-gnu): Debian's
# g++-aarch64-linux-gnu cannot be installed beside g++-multilib, which the
# 32-bit x86 build needs. Programs run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VEVARA_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${VEVARA_TRIPLE})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${VEVARA_TRIPLE})
set(CMAKE_NM ${VEVARA_TRIPLE}-nm)
set(CMAKE_OBJDUMP ${VEVARA_TRIPLE}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${VEVARA_TRIPLE})
set(CMAKE_LIBRARY_ARCHITECTURE ${VEVARA_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${VEVARA_TRIPLE})
