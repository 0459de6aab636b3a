"""Pieces shared by the scene generators: references, bound calls and writing a data file."""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")


def ref(i):
    return {"ref": i}


def call(target, method, **arg):
    """A bound call as scene data stores it; `arg` is one of text=, int=, float=, bool=."""
    c = {"target": ref(target), "method": method}
    c.update(arg)
    return c


def write(rel, doc):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")
