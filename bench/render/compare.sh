#!/usr/bin/env bash
# What a frame costs with the OpenGL ES renderer next to the software renderer the game drew with
# before (commit 6852406 by default), both headless at 1280x720, in one run. The old tree is
# checked out once into build/bench-old-COMMIT (a detached worktree) and built there with its own
# release preset; both benchmarks run here and one table compares them.
#   bench/render/compare.sh [repetitions]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
reps=${1:-3}
old_commit=${OLD_COMMIT:-6852406}
old_tree="$root/build/bench-old-$old_commit"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

if [[ ! -d "$old_tree" ]]; then
    git worktree add --detach "$old_tree" "$old_commit" >/dev/null
fi
echo "compare: building the software renderer of $old_commit" >&2
(cd "$old_tree" && cmake --preset release "${launcher[@]}" >/dev/null &&
    cmake --build --preset release -j6 --target bench_render >/dev/null)
echo "compare: building the OpenGL ES renderer of this tree" >&2
cmake --preset release "${launcher[@]}" >/dev/null
cmake --build --preset release -j6 --target bench_render >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
args=(--benchmark_filter='BM_RenderFrame_(Whole|World)' --benchmark_format=json
      --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true)
"$old_tree/build/release/bench/bench_render" "${args[@]}" >"$out/old.json" 2>/dev/null
"$root/build/release/bench/bench_render" "${args[@]}" >"$out/new.json" 2>/dev/null

python3 - "$out/old.json" "$out/new.json" <<'PY'
import json, sys

def medians(path):
    rows = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        rows[b["run_name"]] = b
    return rows

old, new = medians(sys.argv[1]), medians(sys.argv[2])
print(f"{'frame (1280x720, headless)':34} {'software ms':>11} {'GL ms':>8} {'GL/sw':>6} "
      f"{'GL cpu ms':>9} {'draw calls':>10} {'triangles':>9}")
for name, n in new.items():
    o = old.get(name.replace("/process_time/real_time", "")) or old.get(name)
    sw = o["real_time"] if o else float("nan")
    gl = n["real_time"]
    print(f"{name.replace('/process_time/real_time', ''):34} {sw:11.2f} {gl:8.2f} {gl / sw:6.2f} "
          f"{n['cpu_time']:9.2f} {n.get('draw_calls', 0):10.0f} {n.get('triangles', 0):9.0f}")
PY
