#!/usr/bin/env bash
# Autoplay of all twenty levels with two builds of the game, run in turns on the same machine so
# both see the same load: game seconds simulated per real second for each, and their ratio.
# Usage: bench/whole/compare_autoplay.sh BEFORE/truckgame AFTER/truckgame [runs] [autoplay options...]
set -euo pipefail
cd "$(dirname "$0")/../.."
before=${1:?the game before}
after=${2:?the game after}
runs=${3:-3}
shift $(( $# < 3 ? $# : 3 ))
for g in "$before" "$after"; do [[ -x "$g" ]] || { echo "not a program: $g"; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# Game seconds per real second of one autoplay run of `game`.
rate() {
    local game=$1
    shift
    rm -rf "$work/data"
    local t0 t1
    t0=$(date +%s.%N)
    "$game" autoplay --data-dir "$work/data" "$@" >"$work/out" || true
    t1=$(date +%s.%N)
    local game_s done_n
    game_s=$(grep -oE 'in [0-9.]+ s' "$work/out" | awk '{s += $2} END {print s + 0}')
    done_n=$(grep -c ': complete' "$work/out" || true)
    awk -v g="$game_s" -v a="$t0" -v b="$t1" -v n="$done_n" 'BEGIN {printf "%.1f %d\n", g / (b - a), n}'
}

b=() a=() bn=0 an=0
for i in $(seq "$runs"); do
    read -r r n < <(rate "$before" "$@"); b+=("$r"); bn=$n
    read -r r n < <(rate "$after" "$@"); a+=("$r"); an=$n
done
mb=$(printf '%s\n' "${b[@]}" | median)
ma=$(printf '%s\n' "${a[@]}" | median)
echo "before: median $mb game s per real s ($bn of 20 levels completed)"
echo "after:  median $ma game s per real s ($an of 20 levels completed)"
awk -v b="$mb" -v a="$ma" 'BEGIN {printf "after / before: %.2f\n", (b > 0 ? a / b : 0)}'
