#!/usr/bin/env bash
# Builds the plug-in and fxhost, renders the demo signal through the plug-in
# with a characterful setting and measures that setting into demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target vevara_plugin fxhost -j"$(nproc)"

plugin=build/VevaraRivarrtion.so
# Resonant low pass (peak near 3 kHz) into the soft stage driven hard: a warm,
# saturated overdrive whose three plots each show something.
setting=(--param "Filter Type=0" --param "Cutoff=0.62" --param "Q Factor=raw:1"
         --param "Disto Type=0" --param "Threshold=raw:0.7" --param "Gain=raw:0.3")

mkdir -p demo
echo
build/fxhost info "$plugin" "${setting[@]}"
echo
build/fxhost render "$plugin" demo/demo.wav --force "${setting[@]}"
build/fxhost render "$plugin" demo/dry.wav --force --param "Gain=raw:0.5" -q  # the demo signal through the default (open) setting
echo
build/fxhost analyze "$plugin" "${setting[@]}" --out demo
echo
echo "demo/demo.wav        the demo signal through the plug-in"
echo "demo/dry.wav         the same through the default setting, to compare"
echo "demo/*.png, *.csv    magnitude response, transfer curve, harmonic spectrum"
