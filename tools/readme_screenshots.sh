#!/usr/bin/env bash
# Remakes the README's pictures with the game itself (release build, fresh player data).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" --target truckgame
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mkdir -p docs/images
# The script names its pictures; relative names land in the folder it runs in.
cd docs/images
"$root/build/release/truckgame" --data-dir "$data" script "$root/data/scripts/readme_screenshots.txt" >/dev/null
# 256-colour PNGs at half size: the pictures stay a small part of the repository's history.
if command -v convert >/dev/null; then
    for f in *.png; do convert "$f" -resize 50% -colors 256 "PNG8:$f"; done
else
    echo "readme_screenshots: ImageMagick's convert is missing: the pictures stay full size" >&2
fi
echo "readme_screenshots: wrote $(ls "$root"/docs/images/*.png | wc -l) pictures to docs/images"
