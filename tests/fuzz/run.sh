#!/usr/bin/env bash
# Runs every fuzz target of BUILD_DIR for SECONDS on a scratch copy of its
# seed corpus. Fails on any crash, sanitizer report or broken invariant;
# the input that did it is kept in BUILD_DIR/fuzz-artifacts.
#   tests/fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR SECONDS}
seconds=${2:?usage: run.sh BUILD_DIR SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

status=0
for target in host_ops_fuzzer display_fuzzer preset_fuzzer midi_fuzzer; do
  binary="$build/tests/fuzz/$target"
  if [ ! -x "$binary" ]; then echo "missing $binary"; status=1; continue; fi
  mkdir -p "$work/$target"
  cp "$here/corpus/$target"/* "$work/$target"/
  echo "--- $target for $seconds s"
  if ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" "$work/$target" >"$work/$target.log" 2>&1; then
    grep -E '^#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss' "$work/$target.log" || true
  else
    status=1
    tail -n 60 "$work/$target.log"
    echo "FAILED: $target (input kept in $artifacts)"
  fi
done
exit $status
