#!/usr/bin/env bash
# Lints the sources, then builds and runs every test suite, each in its own
# build folder.
#   scripts/test.sh            all jobs
#   scripts/test.sh main tsan  only these jobs
# Jobs: lint (clang-format and clang-tidy, scripts/lint.sh), main (64-bit),
#       i386 (32-bit x86), portable (the scalar audio path other processors
#       take), arm64 (cross-built, run under qemu), windows (64- and 32-bit
#       DLLs, run under wine), asan (address+undefined), tsan (thread),
#       fuzz (libFuzzer, bounded time), package (the release files built,
#       installed, used and purged).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cores=$(nproc)
passed=0
failed=0
failed_jobs=()

build() {  # build DIR [cmake args...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DVEVARA_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$cores"
}

run_job() {
  local name=$1; shift
  echo "=== job: $name"
  local start=$SECONDS
  if "$@"; then
    passed=$((passed + 1))
    echo "=== job $name passed in $((SECONDS - start)) s"
  else
    failed=$((failed + 1)); failed_jobs+=("$name")
    echo "=== job $name FAILED after $((SECONDS - start)) s"
  fi
}

# Uses the main job's build folder: only its compile commands are read.
job_lint() {
  bash scripts/lint.sh build
}

job_main() {
  build build -DCMAKE_BUILD_TYPE=Release &&
    (cd build && ctest --output-on-failure -j"$cores")
}

job_i386() {
  build build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake \
    -DVEVARA_BUILD_HOST=OFF -DVEVARA_BUILD_BENCH=OFF &&
    (cd build-i386 && ctest --output-on-failure -j"$cores")
}

job_portable() {
  build build-portable -DVEVARA_SCALAR_ONLY=ON -DVEVARA_BUILD_HOST=OFF -DVEVARA_BUILD_BENCH=OFF &&
    (cd build-portable && ctest --output-on-failure -j"$cores")
}

job_arm64() {
  bash scripts/install-deps.sh arm64 &&
    build build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux.cmake \
      -DVEVARA_BUILD_HOST=OFF -DVEVARA_BUILD_BENCH=OFF &&
    (cd build-arm64 && ctest --output-on-failure -j"$cores")
}

# Both widths share one wine prefix (build-wine/), created before any
# suite runs so that parallel tests do not race to create it.
job_windows() {
  bash scripts/install-deps.sh windows &&
    cmake/wine-run.sh wineboot -i >/dev/null 2>&1 &&
    build build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DVEVARA_BUILD_HOST=OFF -DVEVARA_BUILD_BENCH=OFF &&
    build build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
      -DVEVARA_BUILD_HOST=OFF -DVEVARA_BUILD_BENCH=OFF &&
    (cd build-win64 && ctest --output-on-failure -j"$cores") &&
    (cd build-win32 && ctest --output-on-failure -j"$cores")
}

job_asan() {
  build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEVARA_SANITIZE=address,undefined \
    -DVEVARA_BUILD_BENCH=OFF &&
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j"$cores")
}

# Builds only the tests labelled `thread`: the rest never runs here.
job_tsan() {
  cmake -S . -B build-tsan -DVEVARA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEVARA_SANITIZE=thread \
    -DVEVARA_BUILD_BENCH=OFF -DVEVARA_BUILD_HOST=OFF >/dev/null &&
    local targets &&
    targets=$(cd build-tsan && ctest -N -L thread | sed -n 's/^ *Test *#[0-9]*: *//p') &&
    [ -n "$targets" ] &&
    cmake --build build-tsan -j"$cores" --target $targets &&
    (cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
      ctest --output-on-failure -L thread -j"$cores")
}

job_fuzz() {
  if [ ! -f tests/fuzz/CMakeLists.txt ]; then echo "no fuzz targets yet"; return 0; fi
  CC=clang CXX=clang++ build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEVARA_FUZZ=ON \
    -DVEVARA_BUILD_HOST=OFF -DVEVARA_BUILD_BENCH=OFF -DVEVARA_BUILD_TESTS=OFF &&
    bash tests/fuzz/run.sh build-fuzz "${FUZZ_SECONDS:-60}"
}

# Installs the packages on this machine and purges them again (root or sudo).
job_package() {
  bash scripts/package.sh && bash scripts/check-release.sh
}

selected=("$@")
[ ${#selected[@]} -gt 0 ] || selected=(lint main i386 portable arm64 windows asan tsan fuzz package)
for j in "${selected[@]}"; do
  run_job "$j" "job_$j"
done

((failed == 0)) || echo "failed jobs: ${failed_jobs[*]}"
echo "jobs: $passed passed, $failed failed"
((failed == 0))
