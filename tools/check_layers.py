#!/usr/bin/env python3
"""Holds the folders of src/ to the table of allowed dependencies in tools/layers.txt.

For each folder (src/platform/* counts folder by folder; src/app/main.cpp, the executable's entry
point, counts as its own unit app/main) it reads two things: whose headers its files include, and
which libraries its CMake targets link (the DEPS of truck_library and every target_link_libraries).
It fails when
  - a file includes a header of a folder its line of the table does not name (an upward include),
  - a library links a library of a folder its line does not name (an undeclared link),
  - the two disagree: a folder includes one it does not link, or links one it never includes,
  - the table itself leans upward (a line names a folder of a later line) or misses a folder.

  python3 tools/check_layers.py [ROOT]    ROOT holds src/ and tools/layers.txt (default: this repository)
"""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
src = os.path.join(root, "src")
table_file = os.path.join(root, "tools", "layers.txt")
problems = []


def folder_of(path):
    """The unit a path under src/ belongs to."""
    if path == "app/main.cpp":
        return "app/main"
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0]


def read_table():
    """{folder: set of allowed folders}, checking that each line names only folders of earlier lines."""
    rows, order = {}, []
    last = None
    with open(table_file, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.split("#", 1)[0].rstrip()
            if not text.strip():
                continue
            if text[0].isspace():
                if last is None:
                    problems.append(f"tools/layers.txt:{number}: a continuation line with no line above it")
                    continue
                names = text.split()
            else:
                folder, sep, rest = text.partition(":")
                if not sep:
                    problems.append(f"tools/layers.txt:{number}: expected `folder: folders...`")
                    continue
                last = folder.strip()
                if last in rows:
                    problems.append(f"tools/layers.txt:{number}: {last} has a second line")
                rows[last] = set()
                order.append(last)
                names = rest.split()
            for dep in names:
                if dep not in order[:-1]:
                    problems.append(f"tools/layers.txt:{number}: {last} names {dep}, which is not on an earlier line")
                rows[last].add(dep)
    return rows


def source_folders():
    found = set()
    for dirpath, _, files in os.walk(src):
        rel = os.path.relpath(dirpath, src).replace(os.sep, "/")
        for name in files:
            if rel != "." and name.endswith((".h", ".cpp")):
                found.add(folder_of(f"{rel}/{name}"))
    return found


def includes():
    """{folder: {included folder: first file and line that does it}}"""
    graph = {}
    for dirpath, _, files in os.walk(src):
        rel = os.path.relpath(dirpath, src).replace(os.sep, "/")
        if rel == ".":
            continue
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            here = folder_of(f"{rel}/{name}")
            with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                for line in f:
                    m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                    if not m or "/" not in m.group(1):
                        continue
                    there = folder_of(m.group(1))
                    if there != here and os.path.isdir(os.path.join(src, there.split("/main")[0])):
                        graph.setdefault(here, {}).setdefault(there, f"{rel}/{name} includes {m.group(1)}")
    return graph


def links():
    """{folder: {linked folder: "target links target"}}, from every CMakeLists.txt under src/."""
    owner, linked = {}, []
    for dirpath, _, files in os.walk(src):
        if "CMakeLists.txt" not in files:
            continue
        rel = os.path.relpath(dirpath, src).replace(os.sep, "/")
        with open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8") as f:
            text = re.sub(r"#.*", "", f.read())
        for m in re.finditer(r"truck_library\(\s*(\w+)([^)]*)\)", text):
            owner[m.group(1)] = rel
            deps = m.group(2).split()
            if "DEPS" in deps:
                linked += [(m.group(1), d) for d in deps[deps.index("DEPS") + 1:]]
        for m in re.finditer(r"add_library\(\s*(\w+)", text):
            owner.setdefault(m.group(1), rel)
        for m in re.finditer(r"add_executable\(\s*(\w+)\s+([^)]*)\)", text):
            owner[m.group(1)] = folder_of(f"{rel}/{m.group(2).split()[0]}")
        for m in re.finditer(r"target_link_libraries\(\s*(\w+)\s+([^)]*)\)", text):
            linked += [(m.group(1), d) for d in m.group(2).split()]
    graph = {}
    for target, dep in linked:
        if not dep.startswith("truck_") or dep == "truck_options":
            continue
        if target not in owner:
            continue
        if dep not in owner:
            problems.append(f"{target} links {dep}, which no folder of src/ defines")
            continue
        a, b = owner[target], owner[dep]
        if a != b:
            graph.setdefault(a, {}).setdefault(b, f"{target} links {dep}")
    return graph


table = read_table()
folders = source_folders()
for folder in sorted(folders - set(table)):
    problems.append(f"src/{folder} has no line in tools/layers.txt")
for folder in sorted(set(table) - folders):
    problems.append(f"tools/layers.txt has a line for {folder}, which has no sources in src/")

inc, lib = includes(), links()
for folder in sorted(set(inc) | set(lib)):
    allowed = table.get(folder, {})
    used, linked = inc.get(folder, {}), lib.get(folder, {})
    for there, why in sorted(used.items()):
        if there not in allowed:
            problems.append(f"{why}: {folder} may not include {there} (tools/layers.txt)")
        elif there not in linked:
            problems.append(f"{folder} includes {there} ({why}) but does not link it")
    for there, why in sorted(linked.items()):
        if there not in allowed:
            problems.append(f"{why}: {folder} may not link {there} (tools/layers.txt)")
        elif there not in used:
            problems.append(f"{why}, but no file of {folder} includes {there}")

if problems:
    print("\n".join(problems))
    sys.exit(1)
print(f"the {len(table)} folders of src/ use only what tools/layers.txt allows, and link what they include")
