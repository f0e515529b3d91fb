#!/usr/bin/env bash
# Makes the pictures of the README's user guide again: the screenshots of
# docs/screens.scn and the plot of docs/flight.scn, both run by orvalinth-sim
# (built here if need be), into docs/images/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j4 --target orvalinth-sim >/dev/null
mkdir -p docs/images
build/orvalinth-sim --quiet --script docs/screens.scn --screens docs/images
csv=$(mktemp)
trap 'rm -f "$csv"' EXIT
build/orvalinth-sim --quiet --script docs/flight.scn --csv "$csv" --csv-interval 20
python3 tools/plot_channels.py "$csv" docs/images/flight.png --columns "THR,Ch3,Virt3,RUD DR" \
  --title "Heli 120: throttle curve, pitch curve and throttle hold"
echo "docs/images: $(ls docs/images | tr '\n' ' ')"
