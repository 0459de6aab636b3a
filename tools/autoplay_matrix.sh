#!/usr/bin/env bash
# Every truck, pedals and keys, at each frame rate: autoplay over all twenty levels on a build
# (default the release build), one line per run and the failing level lines. Exit 1 when any run
# leaves a level unfinished.
#   tools/autoplay_matrix.sh [GAME] [FPS...]     e.g. tools/autoplay_matrix.sh build/release/truckgame 10 144
# TRUCK_JOBS runs that many sessions at once (default 4).
set -uo pipefail
cd "$(dirname "$0")/.."
game=${1:-build/release/truckgame}
shift || true
rates=("$@")
[[ ${#rates[@]} -eq 0 ]] && rates=(10 20 30 60 144)
jobs=${TRUCK_JOBS:-4}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() {
    local fps=$1 truck=$2 keys=$3 dir
    [[ $keys == pedals ]] && keys=""
    dir=$(mktemp -d)
    local name="fps $fps truck $truck ${keys:-pedals}"
    if "$game" --fps "$fps" --data-dir "$dir" autoplay --vehicle "$truck" --own-all-trucks $keys \
        >"$out/$fps-$truck-${keys:-p}.log" 2>&1; then
        echo "ok   $name: $(tail -1 "$out/$fps-$truck-${keys:-p}.log")"
    else
        echo "FAIL $name: $(grep -E 'timeout|failed|could not' "$out/$fps-$truck-${keys:-p}.log" | head -3 | tr '\n' ';')"
    fi
    rm -rf "$dir"
}
export -f run
export game out
for fps in "${rates[@]}"; do
    for truck in 0 1 2 3 4; do
        # "pedals" stands for no flag: xargs joins a line that ends in a blank to the next one
        for keys in pedals --digital; do
            echo "$fps $truck $keys"
        done
    done
done | xargs -P "$jobs" -L 1 bash -c 'run "$0" "$1" "$2"' | sort -k3n -k5n | tee "$out/summary"
! grep -q '^FAIL' "$out/summary"
