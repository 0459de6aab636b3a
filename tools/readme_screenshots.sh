#!/usr/bin/env bash
# Remakes the README's pictures with the game itself (release build, fresh player data).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" --target truckgame
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
build/release/truckgame --data-dir "$data" script data/scripts/readme_screenshots.txt --screenshots docs/images
