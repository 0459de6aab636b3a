#!/usr/bin/env python3
"""Fails when the source folders need each other in a circle.

Two graphs over the folders of src/ (src/platform/* counts folder by folder): who includes whose
headers, and which library links which (the DEPS of truck_library in each CMakeLists.txt). Either
one with a cycle is a layering fault: the lower folder must not know the upper one.

  python3 tools/check_layers.py [SOURCE_DIR]
"""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
src = os.path.join(root, "src")


def folder_of(path):
    # The entry point of the executable sits on top of everything, its runtime library included.
    if path == "app/main.cpp":
        return "app/main"
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0]


def include_graph():
    graph = {}
    for dirpath, _, files in os.walk(src):
        rel = os.path.relpath(dirpath, src)
        if rel == ".":
            continue
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            here = folder_of(rel.replace(os.sep, "/") + "/" + name)
            with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                for line in f:
                    m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                    if not m or "/" not in m.group(1):
                        continue
                    there = folder_of(m.group(1))
                    if there != here and os.path.isdir(os.path.join(src, there)):
                        graph.setdefault(here, {}).setdefault(there, f"{rel}/{name} includes {m.group(1)}")
    return graph


def library_graph():
    graph = {}
    for dirpath, _, files in os.walk(src):
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8") as f:
            text = f.read()
        for m in re.finditer(r"truck_library\(\s*(\w+)\s+DEPS\s+([^)]*)\)", text):
            for dep in m.group(2).split():
                if dep.startswith("truck_"):
                    graph.setdefault(m.group(1), {})[dep] = f"{m.group(1)} links {dep}"
    return graph


def find_cycle(graph):
    state = {}

    def visit(node, path):
        state[node] = 1
        for nxt in sorted(graph.get(node, {})):
            if state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt] if nxt in path else path + [nxt]
            if state.get(nxt) is None:
                found = visit(nxt, path + [nxt])
                if found:
                    return found
        state[node] = 2
        return None

    for node in sorted(graph):
        if state.get(node) is None:
            found = visit(node, [node])
            if found:
                return found
    return None


# Folders held to a fixed list of what they may use: the renderer is fed a draw list and knows no
# engine, physics, vehicle or game type, only the math types.
ONLY = {
    "render": {"include": {"platform/math"}, "library": {"truck_math"}},
}
LIBRARY_OF = {"render": "truck_render"}

failed = False
for what, graph in (("include", include_graph()), ("library", library_graph())):
    for folder, allowed in ONLY.items():
        node = folder if what == "include" else LIBRARY_OF[folder]
        for used, why in sorted(graph.get(node, {}).items()):
            if used not in allowed[what]:
                failed = True
                print(f"{folder} may use only {', '.join(sorted(allowed[what]))}: {why}")

for what, graph in (("include", include_graph()), ("library", library_graph())):
    cycle = find_cycle(graph)
    if cycle:
        failed = True
        print(f"{what} cycle: " + " -> ".join(cycle))
        for a, b in zip(cycle, cycle[1:]):
            print("  " + graph[a][b])
if failed:
    sys.exit(1)
print("no folder needs another in a circle")
