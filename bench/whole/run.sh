#!/usr/bin/env bash
# Whole-process figures of the headless game, medians of several runs:
#   cold start to the menu's first frame (wall milliseconds, microsecond clock),
#   autoplay of all twenty levels (wall seconds, game seconds simulated per real second, peak memory),
#   the same autoplay with the player's data folder on a tmpfs, so the time the disk takes to make
#   the preferences durable (the flushes are the game's own and stay) shows apart from the game's work.
# Usage: bench/whole/run.sh [path/to/truckgame] [runs]
#        bench/whole/run.sh path/to/truckgame --quick   (one round, autoplay of level 0 only, and no
#        tmpfs of its own: that every step runs and gives its figures, not how fast; for the test suite)
set -euo pipefail
cd "$(dirname "$0")/../.."
game=${1:-build/release/truckgame}
runs=${2:-5}
quick=""
levels=()
if [[ "$runs" == --quick ]]; then
    quick=1 runs=1 levels=(--levels 0)
fi
[[ -x "$game" ]] || { echo "build the game first: cmake --preset release && cmake --build --preset release"; exit 1; }
# The disk runs keep their data next to the build, on the disk the game would use.
work=$(mktemp -d "$PWD/build/.bench-whole.XXXXXX" 2>/dev/null || mktemp -d)
ram=""
cleanup() {
    if [[ -n "$ram" && "$ram" == "$work/ram" ]]; then umount "$ram" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# A tmpfs of our own when allowed (root); otherwise /dev/shm if it is one; otherwise none.
mkdir -p "$work/ram"
if [[ -z "$quick" ]] && mount -t tmpfs -o size=64m truckbench "$work/ram" 2>/dev/null; then
    ram="$work/ram"
elif [[ "$(stat -f -c %T /dev/shm 2>/dev/null)" == tmpfs ]]; then
    ram=$(mktemp -d /dev/shm/truckbench.XXXXXX)
    trap 'rm -rf "$ram"; cleanup' EXIT
    [[ -n "$quick" ]] || echo "note: mounting a tmpfs is not allowed here; the in-memory runs use /dev/shm"
else
    echo "note: no tmpfs could be mounted and /dev/shm is not one; the in-memory runs are skipped"
fi

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
now_us() { date +%s%6N; }

# One autoplay with its data folder in $1; appends wall seconds, the rate and peak KiB to the arrays
# named by $2, $3 and $4.
autoplay() {
    local data=$1/data t0 t1 wall game_s
    rm -rf "$data"
    t0=$(now_us)
    /usr/bin/time -f "%M" -o "$work/t" "$game" autoplay --data-dir "$data" "${levels[@]}" >"$work/out"
    t1=$(now_us)
    wall=$(awk -v d=$((t1 - t0)) 'BEGIN {printf "%.4f", d / 1e6}')
    # Game seconds of the levels, as autoplay reports them ("... in 34.8 s ...").
    game_s=$(grep -oE 'in [0-9.]+ s' "$work/out" | awk '{s += $2} END {print s + 0}')
    [[ "$game_s" != 0 ]] || { echo "autoplay played no level:"; cat "$work/out"; exit 1; }
    eval "$2+=(\"$wall\")"
    eval "$3+=(\"$(awk -v g="$game_s" -v w="$wall" 'BEGIN {printf "%.1f", (w > 0 ? g / w : 0)}')\")"
    eval "$4+=(\"$(tail -1 "$work/t")\")"
}

cold=() auto=() rate=() peak=() auto_ram=() rate_ram=() peak_ram=()
for i in $(seq "$runs"); do
    rm -rf "$work/data"
    t0=$(now_us)
    "$game" script bench/whole/cold_start.txt --data-dir "$work/data" >/dev/null
    t1=$(now_us)
    cold+=("$(awk -v d=$((t1 - t0)) 'BEGIN {printf "%.3f", d / 1e3}')")
    autoplay "$work" auto rate peak
    [[ -n "$ram" ]] && autoplay "$ram" auto_ram rate_ram peak_ram
done
label="all twenty levels"
[[ -n "$quick" ]] && label="level 0 (quick run)"
echo "cold start to the menu's first frame: median $(printf '%s\n' "${cold[@]}" | median) ms"
echo "autoplay of $label, data on disk: median $(printf '%s\n' "${auto[@]}" | median) s wall," \
     "$(printf '%s\n' "${rate[@]}" | median) game s per real s," \
     "peak memory $(printf '%s\n' "${peak[@]}" | median) KiB"
if [[ -n "$ram" ]]; then
    echo "autoplay of $label, data on tmpfs: median $(printf '%s\n' "${auto_ram[@]}" | median) s wall," \
         "$(printf '%s\n' "${rate_ram[@]}" | median) game s per real s," \
         "peak memory $(printf '%s\n' "${peak_ram[@]}" | median) KiB"
fi
