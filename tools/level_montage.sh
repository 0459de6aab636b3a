#!/usr/bin/env bash
# A montage of every level from the driving camera: the autopilot drives all twenty levels (fresh
# player data, every truck owned), a picture of each is taken a few seconds into its drive, and
# ImageMagick's montage puts them five across (a 256-colour PNG, so it stays small).
#   tools/level_montage.sh [OUT.png] [BUILD_DIR]     default: level_montage.png, build/release
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-level_montage.png}
build=${2:-build/release}
command -v montage >/dev/null || { echo "level_montage: needs ImageMagick (apt-get install imagemagick)" >&2; exit 2; }
[[ -x "$build/truckgame" ]] || { echo "level_montage: no $build/truckgame; build it first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/truckgame" --data-dir "$work/data" autoplay --own-all-trucks --level-pictures "$work/pictures" >/dev/null
montage "$work"/pictures/level_*.png -tile 5x4 -geometry 384x216+2+2 -background '#202020' "$work/montage.png"
convert "$work/montage.png" -colors 256 "PNG8:$out"
echo "level_montage: wrote $out ($(ls "$work"/pictures | wc -l) levels)"
