#!/usr/bin/env python3
"""The physics goals, measured side by side in one run.

  autoplay of the twenty levels at least as fast as the 2D build (game seconds per real second,
      player data on a tmpfs, the builds taking turns so they see the same machine load)
  one physics step of the busiest level with ten times its props, all asleep: at most 2x the
      level as shipped; awake: the cost per dynamic body about flat as the props grow (linear)
  no heap allocation in a steady frame of the busiest level

Usage: bench/physics_goals.py --old2d OLD/truckgame [--build DIR]... [--runs N]
Each --build is a release build folder (truckgame, bench/bench_physics, bench/bench_level); the
last one is the build the goals are judged on, the others are shown beside it (before and after).
Build an old commit in a worktree of its own, outside the working trees:
  git worktree add --detach /tmp/old2d 6852406
  (cd /tmp/old2d && cmake --preset release && cmake --build --preset release --target truckgame)
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def autoplay_rate(game, scratch):
    data = os.path.join(scratch, "data")
    shutil.rmtree(data, ignore_errors=True)
    t0 = time.perf_counter()
    out = subprocess.run([game, "autoplay", "--data-dir", data], capture_output=True, text=True).stdout
    wall = time.perf_counter() - t0
    game_s = sum(float(s) for s in re.findall(r"in ([0-9.]+) s", out))
    done = len(re.findall(r": complete", out))
    return game_s / wall, done


def bench_json(program, pattern, reps):
    out = subprocess.run([program, f"--benchmark_filter={pattern}", f"--benchmark_repetitions={reps}",
                          "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    rows = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            rows[b["run_name"]] = b
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--old2d", required=True, help="the 2D build's truckgame")
    ap.add_argument("--build", action="append", default=[], help="a release build folder (repeatable)")
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    builds = args.build or ["build/release"]
    games = [("2D build", args.old2d)] + [(b, os.path.join(b, "truckgame")) for b in builds]
    for _, g in games:
        if not os.access(g, os.X_OK):
            sys.exit(f"not a program: {g}")
    shm = "/dev/shm" if os.path.isdir("/dev/shm") else None
    scratch = tempfile.mkdtemp(prefix="truck_goals_", dir=shm)
    try:
        rates = {name: [] for name, _ in games}
        done = {}
        for _ in range(args.runs):
            for name, g in games:
                r, n = autoplay_rate(g, scratch)
                rates[name].append(r)
                done[name] = n
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    med = {name: statistics.median(v) for name, v in rates.items()}

    print("## Autoplay of the twenty levels (data on %s, median of %d)\n" % (shm or "disk", args.runs))
    print("| build | game s per real s | levels completed | vs the 2D build |")
    print("| --- | ---: | ---: | ---: |")
    for name, _ in games:
        print(f"| {name} | {med[name]:.0f} | {done[name]} | {med[name] / med['2D build']:.2f} |")

    steps, allocs = {}, {}
    for b in builds:
        phys = os.path.join(b, "bench", "bench_physics")
        level = os.path.join(b, "bench", "bench_level")
        if os.access(phys, os.X_OK):
            steps[b] = bench_json(phys, "BM_PhysicsStep", 3)
        if os.access(level, os.X_OK):
            rows = bench_json(level, "BM_LevelFrame_Busiest", 3)
            allocs[b] = next(iter(rows.values())) if rows else None

    print("\n## One physics step of the busiest level (median of 3, microseconds)\n")
    print("| build | level | as shipped, asleep | 10x props, asleep | ratio | as shipped, awake | 10x, awake | "
          "per body 10x / 1x |")
    print("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
    verdict = {}
    for b, rows in steps.items():
        def t(name):
            return rows[name]["real_time"]

        def dyn(name):
            return rows[name].get("dynamic", 0)

        asleep = t("BM_PhysicsStep/10/0") / t("BM_PhysicsStep/1/0")
        per_body = (t("BM_PhysicsStep/10/1") / dyn("BM_PhysicsStep/10/1")) / (
            t("BM_PhysicsStep/1/1") / dyn("BM_PhysicsStep/1/1"))
        lvl = rows["BM_PhysicsStep/1/0"].get("level", "4 (fixed)")
        print(f"| {b} | {lvl} | {t('BM_PhysicsStep/1/0'):.2f} | {t('BM_PhysicsStep/10/0'):.2f} | {asleep:.2f} | "
              f"{t('BM_PhysicsStep/1/1'):.1f} | {t('BM_PhysicsStep/10/1'):.1f} | {per_body:.2f} |")
        verdict[b] = (asleep, per_body)

    print("\n## A steady frame of the busiest level\n")
    print("| build | level | frame (us) | allocations per frame |")
    print("| --- | ---: | ---: | ---: |")
    for b, row in allocs.items():
        if row:
            print(f"| {b} | {row.get('level', '?'):.0f} | {row['real_time']:.1f} | {row.get('allocs', float('nan')):.2f} |")

    judged = builds[-1]
    print(f"\n## Goals, judged on {judged}\n")
    goals = [("autoplay at least as fast as the 2D build", med[judged] >= med["2D build"],
              f"{med[judged]:.0f} vs {med['2D build']:.0f} game s per real s")]
    if judged in verdict:
        asleep, per_body = verdict[judged]
        goals.append(("10x props asleep at most 2x the level as shipped", asleep <= 2.0, f"{asleep:.2f}x"))
        goals.append(("awake, linear in the props (cost per body within 25 %)", per_body <= 1.25,
                      f"{per_body:.2f}"))
    if allocs.get(judged):
        a = allocs[judged].get("allocs", float("nan"))
        goals.append(("0 allocations in a steady frame", a == 0, f"{a:.2f} per frame"))
    for what, ok, figure in goals:
        print(f"- {'met' if ok else 'NOT met'}: {what} ({figure})")
    return 0 if all(ok for _, ok, _ in goals) else 1


if __name__ == "__main__":
    sys.exit(main())
