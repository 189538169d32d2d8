#!/usr/bin/env bash
# Checks the C++ sources without building them:
#   clang-format --dry-run -Werror over every C++ source git knows of, then
#   clang-tidy (.clang-tidy's checks, warnings as errors) over product code,
#   that is every compiled source outside tests/ and bench/.
#   scripts/lint.sh [BUILD_DIR]   (default build; configured if it has no
#                                  compile_commands.json, nothing is built)
#   scripts/lint.sh --format-only
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
format_only=false
for arg in "$@"; do
  case $arg in
    --format-only) format_only=true ;;
    -*) echo "lint.sh: unknown option: $arg" >&2; exit 2 ;;
    *) build=$arg ;;
  esac
done
jobs=$(nproc)
# The settings are tuned to version 14; another version lays some lines out
# differently.
pick() { command -v "$1-14" || command -v "$1" || { echo "lint.sh: $1 is not installed" >&2; exit 2; }; }
clang_format=$(pick clang-format)
clang_tidy=$(pick clang-tidy)
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0

echo "--- clang-format"
git ls-files -z -- '*.cpp' '*.h' '*.cc' '*.hpp' >"$work/sources"
if xargs -0 -r -P"$jobs" -n 16 "$clang_format" --style=file --dry-run -Werror <"$work/sources" \
  >"$work/format.log" 2>&1; then
  echo "clang-format: $(tr -cd '\0' <"$work/sources" | wc -c) files formatted"
else
  grep -E '^[^ :]+:[0-9]+:[0-9]+: error: .*\[-Wclang-format-violations\]$' "$work/format.log" | sed "s#^$root/##" | cut -d: -f1 | sort | uniq -c |
    awk '{ print "  " $2 ": " $1 " place(s)" }'
  echo "clang-format: the files above differ from .clang-format's layout (clang-format -i FILE)"
  status=1
fi
$format_only && exit $status

echo "--- clang-tidy"
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -DVEVARA_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
# Product code is what a product target compiles: tests/ and bench/ are left
# out wherever they sit. A source compiled by several targets (the tests
# link some product sources again) is checked once, under its first command.
python3 - "$build" "$root" "$work" <<'EOF'
import json, os, sys
build, root, work = sys.argv[1:4]
skip = ("tests/", "bench/", "../")
seen, kept = set(), []
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    where = os.path.relpath(entry["directory"], os.path.abspath(build))
    if rel.startswith(skip) or (where + "/").startswith(skip) or rel in seen:
        continue
    seen.add(rel)
    kept.append(entry)
json.dump(kept, open(os.path.join(work, "compile_commands.json"), "w"), indent=1)
open(os.path.join(work, "files"), "w").write("".join(e["file"] + "\n" for e in kept))
EOF
# Headers are checked through the sources that include them, so a finding in
# a header shows once per source: the list is made unique.
if xargs -r -P"$jobs" -n 1 "$clang_tidy" -p "$work" --quiet <"$work/files" >"$work/tidy.log" 2>&1; then
  echo "clang-tidy: $(wc -l <"$work/files") product sources clean"
else
  findings=$(grep -E '^[^ :]+:[0-9]+:[0-9]+: (error|warning): ' "$work/tidy.log" | sed "s#^$root/##" | sort -u)
  if [ -n "$findings" ]; then
    echo "$findings"
    echo "clang-tidy: $(echo "$findings" | wc -l) findings"
  else
    cat "$work/tidy.log"
  fi
  status=1
fi
exit $status
