#!/usr/bin/env bash
# Regenerates every scene file under data/ from the generators and the design files, and fails
# when that changes anything: data/ must be what tools/ and data/design/ make of it.
#   tools/check_generated.sh           check (exit 1 and a diff summary on drift)
#   tools/check_generated.sh --write   regenerate only (after editing a design file)
set -euo pipefail
cd "$(dirname "$0")/.."
python3 tools/make_fixed.py
python3 tools/make_gameplay.py
python3 tools/make_menu.py
[[ "${1:-}" == "--write" ]] && exit 0
untracked=$(git ls-files --others --exclude-standard data/)
if ! git diff --quiet --exit-code -- data/ || [[ -n "$untracked" ]]; then
    echo "check_generated: data/ differs from what the generators write:" >&2
    git diff --stat -- data/ >&2
    [[ -n "$untracked" ]] && echo "not committed: $untracked" >&2
    echo "commit the regenerated files (or fix the generator); tools/check_generated.sh --write regenerates" >&2
    exit 1
fi
echo "check_generated: data/ matches the generators"
