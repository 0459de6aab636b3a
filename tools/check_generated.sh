#!/usr/bin/env bash
# Builds the game's data tree from empty out of data/design/ and the generators, and compares it
# whole with data/: a file that differs, one the generators no longer write (a stale prefab of a
# renamed truck, a planted file) and one that is missing all fail. Written by hand, and so not
# compared: data/design/, data/scripts/ (example scripts) and data/README.md.
#   tools/check_generated.sh             check (exit 1 and the list of differences on drift)
#   tools/check_generated.sh --write     make data/ what the generators write (stale files removed)
#   tools/check_generated.sh --data DIR  check DIR, a data tree with its own design/, instead of data/
set -euo pipefail
cd "$(dirname "$0")/.."
data=data
write=0
while [[ $# -gt 0 ]]; do
    case "$1" in
        --write) write=1 ;;
        --data) data="$2"; shift ;;
        *) echo "check_generated: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
data=$(cd "$data" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

export TRUCK_DESIGN_DIR="$data/design" TRUCK_DATA_OUT="$out"
python3 tools/make_fixed.py
python3 tools/make_gameplay.py
python3 tools/make_menu.py

# Every file of the tree but the hand-written ones, as paths relative to it.
generated_files() {
    (cd "$1" && find . -type f ! -path './design/*' ! -path './scripts/*' ! -path './README.md' | sed 's|^\./||' | LC_ALL=C sort)
}

if [[ $write == 1 ]]; then
    comm -23 <(generated_files "$data") <(generated_files "$out") | while read -r stale; do
        rm -- "$data/$stale"
        echo "check_generated: removed $stale (no generator writes it)"
    done
    find "$data" -mindepth 1 -type d ! -path "$data/design*" ! -path "$data/scripts*" -empty -delete
    cp -R "$out"/. "$data"/
    exit 0
fi

failed=0
while read -r extra; do
    echo "check_generated: not written by any generator: $extra" >&2
    failed=1
done < <(comm -23 <(generated_files "$data") <(generated_files "$out"))
while read -r missing; do
    echo "check_generated: missing: $missing" >&2
    failed=1
done < <(comm -13 <(generated_files "$data") <(generated_files "$out"))
while read -r both; do
    if ! cmp -s "$data/$both" "$out/$both"; then
        echo "check_generated: differs from what the generators write: $both" >&2
        failed=1
    fi
done < <(comm -12 <(generated_files "$data") <(generated_files "$out"))
if [[ $failed == 1 ]]; then
    echo "check_generated: $data is not what tools/ make of its design/; change the design or the generator," \
        "then tools/check_generated.sh --write (it also removes stale files)" >&2
    exit 1
fi
echo "check_generated: data/ matches the generators"
