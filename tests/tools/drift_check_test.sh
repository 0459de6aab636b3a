#!/usr/bin/env bash
# The drift check on a copy of the shipped data tree with one planted fault: CASE names the fault,
# and the check must fail naming the file (or pass, for the untouched copy).
#   drift_check_test.sh SOURCE_DIR CASE
set -euo pipefail
src=$1
case_name=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -R "$src/data" "$tmp/data"
d=$tmp/data
case "$case_name" in
    untouched) want="" ;;
    stale_prefab) echo '{"objects": []}' >"$d/prefabs/trucks/old_name.json"; want="not written by any generator: prefabs/trucks/old_name.json" ;;
    stale_level) cp "$d/levels/level_19.json" "$d/levels/level_20.json"; want="not written by any generator: levels/level_20.json" ;;
    edited) sed -i '2s/^/ /' "$d/scenes/menu.json"; want="differs from what the generators write: scenes/menu.json" ;;
    missing) rm "$d/prefabs/ads.json"; want="missing: prefabs/ads.json" ;;
    design_changed) sed -i 's/"price": *\([0-9]\)/"price": 1\1/' "$d/design/trucks.jsonc"; want="differs from what the generators write: scenes/menu.json" ;;
    script_added) echo 'frames 1' >"$d/scripts/mine.txt"; want="" ;;
    *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
set +e
output=$("$src/tools/check_generated.sh" --data "$d" 2>&1)
status=$?
set -e
echo "$output"
if [[ -z $want ]]; then
    [[ $status == 0 ]] || { echo "FAIL: the check refused a tree it should accept" >&2; exit 1; }
else
    [[ $status == 1 ]] || { echo "FAIL: the check passed (status $status), expected: $want" >&2; exit 1; }
    grep -qF -- "$want" <<<"$output" || { echo "FAIL: no line saying: $want" >&2; exit 1; }
fi
echo "PASS $case_name"
