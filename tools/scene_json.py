"""Pieces shared by the scene generators: objects, components, references, bound calls, the
interface pieces (rects, labels, buttons, panels, the column the banners leave free), the design
files under data/design and writing a data file."""
import json
import os
import re

# The generators read the design from TRUCK_DESIGN_DIR and write the game's data tree into
# TRUCK_DATA_OUT; both default to the repository's data/ (the drift check points them elsewhere).
ROOT = os.environ.get("TRUCK_DATA_OUT") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
DESIGN = os.environ.get("TRUCK_DESIGN_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                             "data", "design")


def ref(i):
    return {"ref": i}


def call(target, method, **arg):
    """A bound call as scene data stores it; `arg` is one of text=, int=, float=, bool=."""
    c = {"target": ref(target), "method": method}
    c.update(arg)
    return c


def comp(t, fields=None, cid=None, enabled=None):
    c = {"type": t}
    if cid:
        c["id"] = cid
    if enabled is not None:
        c["enabled"] = enabled
    if fields:
        c["fields"] = fields
    return c


def r3(v):
    return [round(float(x), 3) + 0.0 for x in v]


def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, oid=None, tag=None, active=None):
    o = {"name": name}
    if oid:
        o["id"] = oid
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = r3(pos)
    if rot is not None:
        o["rotation"] = r3(rot)
    if scale is not None:
        o["scale"] = scale
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


# --- interface pieces -------------------------------------------------------------------------------
# Canvas units from the middle of the 1920x1080 canvas, y up. Banners take the top-left corner (a
# 300x250 rectangle, reaching past the middle of the canvas on a 4:3 screen), the top centre and the
# bottom centre. The interface keeps to what they leave at every screen shape from 4:3 to 21:9: a
# column on the right (x from 90 to 930, y from -390 to 390), the corners, and a strip above the
# bottom banner.
RIGHT_X, RIGHT_W = 510, 840


def rect(x, y, w, h, anchor=(0.5, 0.5), stretch=False):
    """Where an interface piece sits: at (x, y) from its anchor, w by h; `stretch` fills the parent."""
    lo, hi = ((0, 0), (1, 1)) if stretch else (anchor, anchor)
    return comp("RectTransform", {"anchoredPosition": [x, y, 0], "sizeDelta": [w, h, 0],
                                  "anchorMin": [lo[0], lo[1], 0], "anchorMax": [hi[0], hi[1], 0]})


def label(name, x, y, w, h, text, oid=None, size=32, align="MiddleCenter", anchor=(0.5, 0.5), extra=None,
          active=None, cid=None, min_size=None):
    """`min_size` lets a text too big for its box shrink down to that size (it then shows whole)."""
    fields = {"text": text, "fontSize": size, "alignment": align}
    if min_size:
        fields["minFontSize"] = min_size
    return obj(name, oid=oid, active=active,
               comps=[rect(x, y, w, h, anchor), comp("Text", fields, cid=cid)] + (extra or []))


def button(name, x, y, w, h, text, calls, oid=None, active=None, interactable=True, anchor=(0.5, 0.5),
           sprite="button", text_size=30, click=None, children=None, extra=None):
    """A button with its text as a child label; `click` names an audio source it plays before `calls`."""
    fields = {"onClick": ([call(click, "Play")] if click else []) + calls}
    if not interactable:
        fields["interactable"] = False
    kids = [label("Label", 0, 0, w, h, text, size=text_size)] if text else []
    return obj(name, oid=oid, active=active, children=kids + (children or []),
               comps=[rect(x, y, w, h, anchor), comp("Image", {"sprite": sprite}), comp("Button", fields)]
               + (extra or []))


def image(name, x, y, w, h, sprite, oid=None, active=None, children=None):
    return obj(name, oid=oid, active=active, children=children,
               comps=[rect(x, y, w, h), comp("Image", {"sprite": sprite})])


def panel(name, oid, children, height=560, extra=None):
    """A box in the right column, hidden until shown; `extra` adds components to it."""
    return obj(name, oid=oid, active=False, children=children,
               comps=[rect(RIGHT_X, 0, RIGHT_W, height), comp("Image", {"sprite": "panel"})] + (extra or []))


# --- prefabs and design files --------------------------------------------------------------------------

def instance(prefab, name=None, pos=None, rot=None, oid=None, tag=None, active=None, overrides=None,
             children=None, scale=None):
    """A prefab instance: the prefab file under data/, its pose and overrides in this file."""
    o = {"prefab": prefab}
    if oid:
        o["id"] = oid
    if name:
        o["name"] = name
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = r3(pos)
    if rot is not None:
        o["rotation"] = r3(rot)
    if scale is not None:
        o["scale"] = r3(scale)
    if overrides:
        o["overrides"] = overrides
    if children:
        o["children"] = children
    return o


def mesh(shape, size, material):
    return comp("MeshRenderer", {"mesh": shape, "size": r3(size), "sharedMaterial": material})


def load_design(name):
    """A hand-edited design file: JSON in which whole lines starting with // are comments."""
    with open(os.path.join(DESIGN, name)) as f:
        # Comment lines stay as empty lines, so a message's line number is the file's.
        text = "".join("\n" if line.lstrip().startswith("//") else line for line in f)
    try:
        return json.loads(text)
    except json.JSONDecodeError as e:
        raise SystemExit(f"data/design/{name}: {e}")


def trucks():
    return load_design("trucks.jsonc")["trucks"]


def dumps(doc):
    """The file's text: one value a line, except height grids (a "heights" list beside its
    "resolution"), which keep one row of the grid a line."""
    grids = []

    def mark(node):
        if isinstance(node, dict):
            res = node.get("resolution")
            out = {}
            for k, v in node.items():
                if k == "heights" and isinstance(v, list) and isinstance(res, int) and res > 0 and v \
                        and len(v) % res == 0:
                    out[k] = f"@@grid{len(grids)}@@"
                    grids.append((v, res))
                else:
                    out[k] = mark(v)
            return out
        if isinstance(node, list):
            return [mark(v) for v in node]
        return node

    def grid(m):
        indent, (heights, res) = m.group(1), grids[int(m.group(2))]
        rows = [", ".join(json.dumps(h) for h in heights[i:i + res]) for i in range(0, len(heights), res)]
        return f'{indent}"heights": [\n' + ",\n".join(indent + " " + r for r in rows) + f"\n{indent}]"

    return re.sub(r'^( *)"heights": "@@grid(\d+)@@"', grid, json.dumps(mark(doc), indent=1), flags=re.M)


def write(rel, doc):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(doc))
        f.write("\n")
