#!/usr/bin/env bash
# Builds and runs every test suite, each in its own build folder.
#   scripts/test.sh            all stages
#   scripts/test.sh main tsan  only these stages
# Stages: main (64-bit), i386 (32-bit x86), portable (the scalar audio path
#         other processors take), arm64 (cross-built, run under qemu),
#         windows (64- and 32-bit DLLs, run under wine), asan (address+undefined),
#         tsan (thread), fuzz (libFuzzer, bounded time), package (the release
#         files built, installed, used and purged).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
passed=0
failed=0
failed_stages=()

build() {  # build DIR [cmake args...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DVEVARA_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

run_stage() {
  local name=$1; shift
  echo "=== stage: $name"
  local start=$SECONDS
  if "$@"; then
    passed=$((passed + 1))
    echo "=== stage $name passed in $((SECONDS - start)) s"
  else
    failed=$((failed + 1)); failed_stages+=("$name")
    echo "=== stage $name FAILED after $((SECONDS - start)) s"
  fi
}

stage_main() {
  build build -DCMAKE_BUILD_TYPE=Release &&
    (cd build && ctest --output-on-failure -j"$jobs")
}

stage_i386() {
  build build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake \
    -DVEVARA_BUILD_HOST=OFF -DVEVARA_BUILD_BENCH=OFF &&
    (cd build-i386 && ctest --output-on-failure -j"$jobs")
}

stage_portable() {
  build build-portable -DVEVARA_SCALAR_ONLY=ON -DVEVARA_BUILD_HOST=OFF -DVEVARA_BUILD_BENCH=OFF &&
    (cd build-portable && ctest --output-on-failure -j"$jobs")
}

stage_arm64() {
  bash scripts/install-deps.sh arm64 &&
    build build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux.cmake \
      -DVEVARA_BUILD_HOST=OFF -DVEVARA_BUILD_BENCH=OFF &&
    (cd build-arm64 && ctest --output-on-failure -j"$jobs")
}

# Both widths share one wine prefix (build-wine/), created before any
# suite runs so that parallel tests do not race to create it.
stage_windows() {
  bash scripts/install-deps.sh windows &&
    cmake/wine-run.sh wineboot -i >/dev/null 2>&1 &&
    build build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DVEVARA_BUILD_HOST=OFF -DVEVARA_BUILD_BENCH=OFF &&
    build build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
      -DVEVARA_BUILD_HOST=OFF -DVEVARA_BUILD_BENCH=OFF &&
    (cd build-win64 && ctest --output-on-failure -j"$jobs") &&
    (cd build-win32 && ctest --output-on-failure -j"$jobs")
}

stage_asan() {
  build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEVARA_SANITIZE=address,undefined \
    -DVEVARA_BUILD_BENCH=OFF &&
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j"$jobs")
}

# Builds only the tests labelled `thread`: the rest never runs here.
stage_tsan() {
  cmake -S . -B build-tsan -DVEVARA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEVARA_SANITIZE=thread \
    -DVEVARA_BUILD_BENCH=OFF -DVEVARA_BUILD_HOST=OFF >/dev/null &&
    local targets &&
    targets=$(cd build-tsan && ctest -N -L thread | sed -n 's/^ *Test *#[0-9]*: *//p') &&
    [ -n "$targets" ] &&
    cmake --build build-tsan -j"$jobs" --target $targets &&
    (cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
      ctest --output-on-failure -L thread -j"$jobs")
}

stage_fuzz() {
  if [ ! -f tests/fuzz/CMakeLists.txt ]; then echo "no fuzz targets yet"; return 0; fi
  CC=clang CXX=clang++ build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEVARA_FUZZ=ON \
    -DVEVARA_BUILD_HOST=OFF -DVEVARA_BUILD_BENCH=OFF -DVEVARA_BUILD_TESTS=OFF &&
    bash tests/fuzz/run.sh build-fuzz "${FUZZ_SECONDS:-60}"
}

# Installs the packages on this machine and purges them again (root or sudo).
stage_package() {
  bash scripts/package.sh && bash scripts/check-release.sh
}

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(main i386 portable arm64 windows asan tsan fuzz package)
for s in "${stages[@]}"; do
  run_stage "$s" "stage_$s"
done

((failed == 0)) || echo "failed stages: ${failed_stages[*]}"
echo "stages: $passed passed, $failed failed"
((failed == 0))
