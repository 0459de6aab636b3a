#!/usr/bin/env bash
# Whole-process figures of the headless game, medians of several runs:
#   cold start to the menu's first frame (wall seconds),
#   autoplay of all twenty levels (game seconds simulated per real second, peak memory).
# Usage: bench/whole/run.sh [path/to/truckgame] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
game=${1:-build/release/truckgame}
runs=${2:-5}
[[ -x "$game" ]] || { echo "build the game first: cmake --preset release && cmake --build --preset release"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

cold=() auto=() rate=() peak=()
for i in $(seq "$runs"); do
    rm -rf "$work/data"
    /usr/bin/time -f "%e %M" -o "$work/t" "$game" script bench/whole/cold_start.txt --data-dir "$work/data" >/dev/null
    cold+=("$(cut -d' ' -f1 "$work/t")")
    rm -rf "$work/data"
    /usr/bin/time -f "%e %M" -o "$work/t" "$game" autoplay --data-dir "$work/data" >"$work/out"
    wall=$(cut -d' ' -f1 "$work/t")
    auto+=("$wall")
    peak+=("$(cut -d' ' -f2 "$work/t")")
    # Game seconds of the levels, as autoplay reports them ("... in 34.8 s ...").
    game_s=$(grep -oE 'in [0-9.]+ s' "$work/out" | awk '{s += $2} END {print s}')
    rate+=("$(awk -v g="$game_s" -v w="$wall" 'BEGIN {printf "%.1f", (w > 0 ? g / w : 0)}')")
done
echo "cold start to the menu's first frame: median $(printf '%s\n' "${cold[@]}" | median) s"
echo "autoplay of all twenty levels: median $(printf '%s\n' "${auto[@]}" | median) s wall," \
     "$(printf '%s\n' "${rate[@]}" | median) game s per real s," \
     "peak memory $(printf '%s\n' "${peak[@]}" | median) KiB"
