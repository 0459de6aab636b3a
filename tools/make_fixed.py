#!/usr/bin/env python3
"""Puts the hand-written game files where the game reads them.

The build's scene list, the start-up and ad test scenes and the ads and services prefabs (the banner
layout lives in prefabs/ads.json) are written by hand in data/design/, as plain JSON. Each one is copied
byte for byte to the same path under data/, so the game finds its whole data tree in one place. The
.jsonc files next to them are the generators' inputs and are not copied.

  python3 tools/make_fixed.py
"""
import os
import shutil

from scene_json import DESIGN, ROOT


def fixed_files():
    """Paths under data/design of the files the game reads as they are."""
    found = []
    for dirpath, _, files in os.walk(DESIGN):
        for name in files:
            if name.endswith(".json"):
                found.append(os.path.relpath(os.path.join(dirpath, name), DESIGN))
    return sorted(found)


if __name__ == "__main__":
    for rel in fixed_files():
        out = os.path.join(ROOT, rel)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        shutil.copyfile(os.path.join(DESIGN, rel), out)
