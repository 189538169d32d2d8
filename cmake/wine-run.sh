#!/bin/sh
# Runs a Windows program under wine, headless and quiet, in a prefix of
# the project's own (WINEPREFIX overrides it). Create the prefix once with
# `cmake/wine-run.sh wineboot -i` before running programs in parallel.
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$root/build-wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset DISPLAY
exec wine "$@"
