#!/usr/bin/env bash
# Whole-process time of fxhost rendering through the plug-in (low pass at
# Cutoff 0.5, about 2539 Hz, Q 0.7, soft stage) against
#   sox IN OUT lowpass 2539 0.7q overdrive 20
# on 60 s of stereo 32-bit float noise at 44.1 kHz. The two commands run in
# alternating hyperfine rounds, so both see the same machine load; the
# ratio is fxhost's median over sox's median of all runs.
#   bench/sox_compare.sh [BUILD_DIR (build-perf)] [ROUNDS (6)] [RUNS_PER_ROUND (5)]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-perf}
rounds=${2:-6}
runs=${3:-5}
fxhost=$build/fxhost
plugin=$build/VevaraRivarrtion.so
for f in "$fxhost" "$plugin"; do
  [[ -e $f ]] || { echo "missing $f: build $build first" >&2; exit 2; }
done

# tmpfs where there is one: disk writeback of earlier runs would blur the timings.
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 44100 -c 2 -e floating-point -b 32 "$work/noise.wav" synth 60 whitenoise vol 0.5

fx_cmd="$fxhost render -q --param 'filter type=0' --param cutoff=0.5 --param 'q factor=raw:0.7' \
--param 'disto type=0' --param threshold=raw:0.5 $plugin $work/noise.wav $work/fx.wav"
sox_cmd="sox $work/noise.wav $work/sox.wav lowpass 2539 0.7q overdrive 20"

for ((r = 1; r <= rounds; r++)); do
  hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$work/round$r.json" \
    "$fx_cmd" "$sox_cmd" >/dev/null
done

python3 - "$work" "$rounds" <<'PY'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
fx, sx, per_round = [], [], []
for r in range(1, rounds + 1):
    results = json.load(open(f"{work}/round{r}.json"))["results"]
    a, b = results[0]["times"], results[1]["times"]
    fx += a
    sx += b
    per_round.append(statistics.median(a) / statistics.median(b))
mf, ms = statistics.median(fx), statistics.median(sx)
print(f"fxhost render   median {mf * 1e3:7.1f} ms  min {min(fx) * 1e3:7.1f} ms  ({len(fx)} runs)")
print(f"sox             median {ms * 1e3:7.1f} ms  min {min(sx) * 1e3:7.1f} ms  ({len(sx)} runs)")
print("ratio per round " + " ".join(f"{x:.3f}" for x in per_round))
print(f"ratio (medians) {mf / ms:.3f}   ratio (minima) {min(fx) / min(sx):.3f}")
PY
