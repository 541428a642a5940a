#!/usr/bin/env bash
# stills.sh [TUK [OUTPUT_DIRECTORY]]: the README's pictures, made by tuk --still
# from the data set that binary finds (set TUK_DATA to point it at one):
# screenshot.png, the first stage whole, and strip.png, one moment of each
# twenty-second stage and one of the closing film, side by side on white.
# Defaults: the run script's build-release/app/tuk, and docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
tuk=${1:-build-release/app/tuk}
out=${2:-docs}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One moment in each stage of the right half, then 9.2 s into the first
# playback of the film (which starts a frame after 100 s at 60 frames a second).
moments=(14 31 47 66 93 109.25)
stills=()
for moment in "${moments[@]}"; do
  stills+=("$scratch/$moment.png")
  "$tuk" --still "$moment" "${stills[-1]}" --scale 1
done

# No dates or times in the files: the same stills give the same bytes.
png_options=(-strip -define png:exclude-chunks=date,time)
mkdir -p "$out"
convert "${stills[0]}" "${png_options[@]}" "$out/screenshot.png"
# Thumbnails averaged over their area, 4 white pixels apart.
convert "${stills[@]}" -filter Box -resize '168x126!' -bordercolor white -border 2x0 +append \
  -shave 2x0 "${png_options[@]}" "$out/strip.png"
