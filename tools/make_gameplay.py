#!/usr/bin/env python3
"""Writes the gameplay scene, its twenty level files and the truck prefab.

Each level is laid out below as a route of road points; the script turns it into objects:
start point, checkpoints with markers and guide arrows, props and obstacles beside the road,
zones (trailer hitching, wood loading, lifts, hazards), the finish zone and an end sequence.
Run it from the repository root after changing a layout: python3 tools/make_gameplay.py
"""
import math

from scene_json import call, ref, write


VEHICLES = [  # name, colour, price, controller tuning, body: mass (kg) and centre-of-mass height (m)
    ("Rover", "#2F7FD8", 0, {"maxEngineTorque": 700, "maxSpeed": 16}, (1800, 0.95)),
    ("Bison", "#D8892F", 400, {"maxEngineTorque": 780, "maxSpeed": 17}, (2100, 1.0)),
    ("Titan", "#3FA34D", 900, {"maxEngineTorque": 860, "maxSpeed": 18}, (2400, 1.05)),
    ("Atlas", "#A33F8F", 1500, {"maxEngineTorque": 940, "maxSpeed": 19}, (2800, 1.1)),
    ("Goliath", "#C8C83A", 2200, {"maxEngineTorque": 1020, "maxSpeed": 20}, (3200, 1.15)),
]

GRAVITY = 9.81
WHEEL_RADIUS = 0.5
WHEEL_TRAVEL = 0.35
WHEEL_SAG = 0.12        # how far the springs settle under the truck's own weight
BRAKE_DECELERATION = 6  # m/s² at full brake



def comp(t, fields=None, cid=None, enabled=None):
    c = {"type": t}
    if cid:
        c["id"] = cid
    if enabled is not None:
        c["enabled"] = enabled
    if fields:
        c["fields"] = fields
    return c


def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, oid=None, tag=None, active=None):
    o = {"name": name}
    if oid:
        o["id"] = oid
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = [round(v, 3) for v in pos]
    if rot is not None:
        o["rotation"] = [round(v, 3) for v in rot]
    if scale is not None:
        o["scale"] = scale
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def mesh(shape, size, material):
    return comp("MeshRenderer", {"mesh": shape, "size": size, "sharedMaterial": material})



# --- level layouts --------------------------------------------------------------------------
# route: road points from start to finish. hitch/woods/lift/enemy: index of the route point
# the zone sits on. props: (segment, fraction, side) beside the road; side in road half-widths.

def layout(n):
    shapes = [
        [(0, 0), (0, 40), (25, 70), (25, 110), (0, 140)],
        [(0, 0), (0, 45), (-30, 75), (-30, 120), (10, 150), (10, 185)],
        [(0, 0), (20, 35), (20, 80), (-10, 110), (-10, 150)],
        [(0, 0), (0, 50), (35, 60), (60, 95), (60, 140)],
        [(0, 0), (-25, 30), (-25, 75), (5, 105), (5, 150), (30, 175)],
        [(0, 0), (0, 35), (30, 55), (30, 100), (-5, 130), (-5, 165)],
        [(0, 0), (15, 40), (-15, 80), (15, 120), (-15, 160)],
        [(0, 0), (0, 60), (40, 90), (40, 130), (0, 160)],
        [(0, 0), (-20, 40), (10, 75), (-20, 110), (10, 150)],
        [(0, 0), (0, 45), (45, 65), (45, 115), (0, 140), (0, 180)],
    ]
    base = shapes[n % 10]
    if n >= 10:
        # The second mode drives bigger trucks: wider, longer roads.
        return [(x * 1.3 + (8 if n % 2 else -8) * (i % 2), z * 1.25) for i, (x, z) in enumerate(base)]
    return base


LEVEL_FEATURES = {
    0: {"hitch": 1},
    1: {"hitch": 1, "woods": 3},
    2: {"hitch": 1, "movers": True},
    3: {"hitch": 1, "spinners": True},
    4: {"hitch": 1, "lift": 3, "scroll": True},
    5: {"hitch": 1, "timer": 240},
    6: {"enemy": 2, "movers": True},
    7: {"scroll": True, "spinners": True},
    8: {"no_end": True, "timer": 200},
    9: {"enemy": 3, "timer": 240},
    10: {"movers": True},
    11: {"lift": 2},
    12: {"spinners": True, "scroll": True},
    13: {"enemy": 2, "timer": 260},
    14: {"lift": 3, "movers": True},
    15: {"spinners": True},
    16: {"enemy": 3, "scroll": True},
    17: {"timer": 280, "movers": True},
    18: {"spinners": True, "lift": 2},
    19: {"enemy": 2, "timer": 300},
}

ROAD_HALF = 7.0


def heading(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))


def point_on(route, seg, frac, side):
    a, b = route[seg], route[seg + 1]
    x = a[0] + (b[0] - a[0]) * frac
    z = a[1] + (b[1] - a[1]) * frac
    yaw = math.radians(heading(a, b))
    rx, rz = math.cos(yaw), -math.sin(yaw)
    return (x + rx * side * ROAD_HALF, z + rz * side * ROAD_HALF)


MOUND_RADIUS = 14


def lift_mound(top, size=32, res=33):
    """A height field centred 8 m beyond a lift's far edge: `top` along the edge, falling off over
    MOUND_RADIUS metres ahead and to the sides, flat ground behind the edge (under the deck)."""
    heights = []
    for j in range(res):
        z = -size / 2 + size * j / (res - 1) + 8  # from the deck's far edge
        for i in range(res):
            x = -size / 2 + size * i / (res - 1)
            if z < 0:
                heights.append(0.0)
                continue
            d = math.hypot(max(abs(x) - 4.5, 0.0), z)
            heights.append(round(top * max(0.0, 1 - d / MOUND_RADIUS), 3))
    return {"size": [size, 0, size], "resolution": res, "heights": heights}


def checkpoint_points(route):
    """Route points that carry a checkpoint gate: every inner point (at least three)."""
    return list(range(1, len(route) - 1))


def level_file(n):
    route = layout(n)
    feat = LEVEL_FEATURES[n]
    big = n >= 10
    children = []
    segs = len(route) - 1

    # Road pieces, one per segment, drawn only.
    road = []
    for i in range(segs):
        a, b = route[i], route[i + 1]
        length = math.dist(a, b)
        mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
        width = ROAD_HALF * 2 + (4 if big else 0)
        # The road's surface stands 2 cm proud of the ground, so wheels feel no edge worth a bump.
        road.append(obj(f"Road_{i}", pos=(mid[0], 0, mid[1]), rot=(0, heading(a, b), 0),
                        comps=[mesh("box", [width, 0.1, length + 8], "asphalt"),
                               comp("BoxCollider", {"size": [width, 0.1, length + 8], "center": [0, -0.03, 0]})]))
    children.append(obj("Road", children=road))

    # Start point: the first road point, facing along the first segment.
    children.append(obj("StartPoint", oid="start", pos=(route[0][0], 0.5, route[0][1]),
                        rot=(0, heading(route[0], route[1]), 0)))

    # Guide arrows, one per checkpoint; the first shows from the start.
    ck_points = checkpoint_points(route)
    arrows = []
    for k, p in enumerate(ck_points):
        prev = route[p - 1]
        ax = (prev[0] + route[p][0]) / 2
        az = (prev[1] + route[p][1]) / 2
        # Above the roof of the tallest truck, so a truck under it never hides it.
        arrows.append(obj(f"Arrow_{k}", oid=f"arrow{k}", active=(k == 0), pos=(ax, 4.5, az),
                          rot=(0, heading(prev, route[p]), 0),
                          comps=[mesh("arrow", [2, 0.5, 3], "guide_arrow")]))
    children.append(obj("GuideArrows", children=arrows))

    # Checkpoints: trigger gates in route order; entering the active one moves to the next.
    cks = []
    for k, p in enumerate(ck_points):
        nxt = route[p + 1]
        arrow_fields = {"CurrentArrow": ref(f"arrow{k}")}
        if k + 1 < len(ck_points):
            arrow_fields["NextArrow"] = ref(f"arrow{k + 1}")
        cks.append(obj(f"Checkpoint_{k}", pos=(route[p][0], 0, route[p][1]), rot=(0, heading(route[p], nxt), 0),
                       comps=[comp("BoxCollider", {"isTrigger": True, "size": [ROAD_HALF * 2, 4, 3]}),
                              comp("TriggerEvent"),
                              comp("ARROW", arrow_fields)],
                       children=[obj("Marker", pos=(0, 4, 0),
                                     comps=[mesh("ring", [3, 3, 0.4], "checkpoint"),
                                            comp("RotateCheckpoint", {"rotateY": True, "rotateSpeed": 2})])]))
    children.append(obj("Checkpoints", oid="checkpoints", children=cks))

    # Props beside the road: three kinds of body placement, each tagged "Prob".
    props = []
    for k in range(8):
        seg = k % segs
        frac = 0.2 + 0.6 * ((k * 37) % 10) / 10
        side = 1.25 if k % 2 == 0 else -1.25
        x, z = point_on(route, seg, frac, side)
        kind = k % 3
        name = ["Barrel", "Crate", "Cone"][kind] + f"_{k}"
        if kind == 0:   # body on the prop itself
            props.append(obj(name, tag="Prob", pos=(x, 0.5, z),
                             comps=[comp("Rigidbody", {"mass": 2}), comp("SphereCollider", {"radius": 0.6}),
                                    mesh("cylinder", [1.2, 1.2, 1.2], "barrel")]))
        elif kind == 1:  # body and mesh on the parent, collider on the tagged child
            props.append(obj(name + "_Stack", pos=(x, 0.5, z),
                             comps=[comp("Rigidbody", {"mass": 4}), mesh("box", [1.6, 1.6, 1.6], "crate")],
                             children=[obj(name, tag="Prob",
                                           comps=[comp("BoxCollider", {"size": [1.6, 1.6, 1.6]})])]))
        else:            # no body at all
            props.append(obj(name, tag="Prob", pos=(x, 0.4, z),
                             comps=[comp("BoxCollider", {"size": [0.8, 1, 0.8]}), mesh("cone", [0.8, 1, 0.8], "cone")]))
    children.append(obj("Props", children=props))

    # Fatal obstacles well off the road.
    obstacles = []
    for k in range(2):
        seg = (k * 2 + 1) % segs
        x, z = point_on(route, seg, 0.5, 2.4 if k == 0 else -2.4)
        obstacles.append(obj(f"Rock_{k}", tag="Failed", pos=(x, 1, z),
                             comps=[comp("BoxCollider", {"size": [3, 2, 3]}), mesh("rock", [3, 2, 3], "rock")]))
    children.append(obj("Obstacles", children=obstacles))

    route_pts = [route[0]]
    # Trailer hitching: a standing trailer with the zone as its child, and the cut scene.
    if "hitch" in feat:
        p = feat["hitch"]
        a, b = route[p - 1], route[p]
        hx, hz = (a[0] * 0.35 + b[0] * 0.65, a[1] * 0.35 + b[1] * 0.65)
        yaw = heading(a, b)
        children.append(obj("StandingTrailer", oid="trailer", pos=(hx, 0, hz), rot=(0, yaw, 0),
                            comps=[mesh("trailer", [2.6, 2.8, 9], "trailer")],
                            children=[obj("ConnectZone", tag="connect", pos=(0, 0, -7),
                                          comps=[comp("BoxCollider", {"isTrigger": True, "size": [8, 4, 4]})])]))
        models = [obj(f"Model_{v[0]}", active=False, comps=[mesh("truck", [2.6, 3, 6], f"truck_{v[0].lower()}")])
                  for v in VEHICLES]
        children.append(obj("HitchCutScene", oid="cutscene", active=False, pos=(hx, 0, hz), rot=(0, yaw, 0),
                            children=[obj("Crane", pos=(4, 0, 0),
                                          comps=[mesh("crane", [1, 8, 1], "crane"),
                                                 comp("Animator", {"motion": "PingPong", "motionOffset": [0, 0, -6],
                                                                   "motionPeriod": 6.1})]),
                                      obj("VehicleModels", pos=(0, 0, -10), children=models)]))
    if "woods" in feat:
        p = feat["woods"]
        a, b = route[p - 1], route[p]
        wx, wz = (a[0] * 0.4 + b[0] * 0.6, a[1] * 0.4 + b[1] * 0.6)
        yaw = heading(a, b)
        children.append(obj("WoodYard", pos=(wx, 0, wz), rot=(0, yaw, 0),
                            children=[obj("WoodZone", tag="woods",
                                          comps=[comp("BoxCollider", {"isTrigger": True, "size": [10, 4, 4]})],
                                          children=[obj("LoadPose", pos=(0, 0.5, 3))]),
                                      obj("LogPile", pos=(9, 0, 3), comps=[mesh("logs", [4, 2, 6], "wood")])]))
        children.append(obj("WoodCutScene", oid="woodscut", active=False, pos=(wx, 0, wz), rot=(0, yaw, 0),
                            children=[obj("Loader", pos=(6, 0, 3),
                                          comps=[mesh("loader", [3, 3, 5], "crane"),
                                                 comp("Animator", {"motion": "PingPong", "motionOffset": [-4, 0, 0],
                                                                   "motionPeriod": 5})])]))
    if "lift" in feat:
        p = feat["lift"]
        a, b = route[p - 1], route[p]
        lx, lz = (a[0] * 0.5 + b[0] * 0.5, a[1] * 0.5 + b[1] * 0.5)
        yaw = heading(a, b)
        # A carrier platform: it takes the truck 12 units along the road over 2 s. Motions move the
        # local position in the level's frame, so the offset follows the road's heading.
        along = (math.sin(math.radians(yaw)) * 12, 1.5, math.cos(math.radians(yaw)) * 12)
        # The deck is solid and kinematic: what stands on it rides along and up. The zone sits on the
        # deck's far end, so a truck is all aboard when it starts; a ramp leads down from where it stops.
        deck_len = 24  # a truck and the longest trailer
        top = 0.2 + 1.5 - 0.1
        children.append(obj("LiftPlatform", tag="UpLift", pos=(lx, 0.2, lz), rot=(0, yaw, 0),
                            comps=[comp("Rigidbody", {"isKinematic": True, "useGravity": False}),
                                   comp("BoxCollider", {"isTrigger": True, "size": [9, 3, 2],
                                                        "center": [0, 1, deck_len / 2 - 1.5]}),
                                   mesh("platform", [9, 0.4, deck_len], "lift"),
                                   comp("Animator", {"motion": "Rise", "motionOffset": [round(v, 3) for v in along],
                                                     "motionPeriod": 2}, enabled=False)],
                            children=[obj("Deck", comps=[comp("BoxCollider", {"size": [9, 0.1, deck_len],
                                                                              "center": [0, -0.15, 0]})])]))
        # Where the deck stops, a mound of ground falls away from its far edge on every side, so a
        # truck can leave the raised deck in any direction the road takes.
        ex = lx + math.sin(math.radians(yaw)) * (12 + deck_len / 2)
        ez = lz + math.cos(math.radians(yaw)) * (12 + deck_len / 2)
        children.append(obj("LiftMound", pos=(ex + math.sin(math.radians(yaw)) * 8, 0,
                                              ez + math.cos(math.radians(yaw)) * 8), rot=(0, yaw, 0),
                            comps=[comp("TerrainCollider", lift_mound(top)), mesh("terrain", [32, 0, 32], "ground")],
                            children=[obj("Surface", pos=(0, top / 2, -8 + MOUND_RADIUS / 2),
                                          comps=[mesh("box", [9, 0.1, MOUND_RADIUS], "concrete")])]))
    if "enemy" in feat:
        p = feat["enemy"]
        a, b = route[p - 1], route[p]
        ex, ez = (a[0] * 0.5 + b[0] * 0.5, a[1] * 0.5 + b[1] * 0.5)
        yaw = heading(a, b)
        across = (math.cos(math.radians(yaw)) * 12, 0, -math.sin(math.radians(yaw)) * 12)
        children.append(obj("SwingingHazard", pos=(ex, 0, ez), rot=(0, yaw, 0),
                            comps=[comp("Animator", {"motion": "PingPong", "motionOffset": [round(v, 3) for v in across],
                                                     "motionPeriod": 4})],
                            children=[obj("Hammer", tag="Enemy", pos=(-6, 1, 0),
                                          comps=[comp("BoxCollider", {"isTrigger": True, "size": [2, 2, 2]}),
                                                 mesh("hammer", [2, 2, 2], "hazard")])]))

    # Scenery motion.
    if feat.get("movers"):
        cx, cz = point_on(route, 0, 0.5, 4)
        pts = [obj(f"WP_{i}", pos=(8 * math.cos(i * math.pi / 2), 0, 8 * math.sin(i * math.pi / 2)))
               for i in range(4)]
        children.append(obj("TractorPath", oid="tractorpath", pos=(cx, 0, cz),
                            comps=[comp("EditorPath", {"path_objs": [ref(f"tp{i}") for i in range(4)]})],
                            children=[dict(p, id=f"tp{i}") for i, p in enumerate(pts)]))
        children.append(obj("Tractor", pos=(cx + 8, 0.5, cz),
                            comps=[comp("MovePathScript", {"PathFollow": ref("tractorpath"), "speed": 4}),
                                   mesh("tractor", [2, 2, 3], "tractor")]))
    if feat.get("spinners"):
        for k in range(2):
            x, z = point_on(route, k % segs, 0.5, 3.5 if k == 0 else -3.5)
            children.append(obj(f"Windmill_{k}", pos=(x, 0, z),
                                comps=[mesh("tower", [1, 10, 1], "concrete")],
                                children=[obj("Blades", pos=(0, 10, 0),
                                              comps=[mesh("blades", [8, 8, 0.3], "white"),
                                                     comp("RotateGameObject", {"rotateZ": True, "rotateSpeed": 3})])]))
    if feat.get("scroll"):
        x, z = point_on(route, segs - 1, 0.3, 3.2)
        children.append(obj("River", pos=(x, 0, z),
                            comps=[comp("MeshRenderer", {"mesh": "box", "size": [8, 0.05, 40], "sharedMaterial": "water"}),
                                   comp("Offset_Change", {"scrollSpeed": 0.3})]))

    # A timer for the levels that show one.
    comps = []
    if "timer" in feat:
        comps.append(comp("Timer", {"totalTimeSec": feat["timer"]}))

    # Finish zone with its parking pose; the end sequence (none in one level).
    fa, fb = route[-2], route[-1]
    children.append(obj("FinishZone", tag="Finish", pos=(fb[0], 0, fb[1]), rot=(0, heading(fa, fb), 0),
                        comps=[comp("BoxCollider", {"isTrigger": True, "size": [ROAD_HALF * 2, 4, 4]}),
                               mesh("pad", [ROAD_HALF * 2, 0.15, 10], "finish")],
                        children=[obj("ParkingPose", pos=(0, 0.5, 3))]))
    if not feat.get("no_end"):
        children.append(obj("EndSequence", oid="end", active=False, pos=(fb[0], 0, fb[1]),
                            children=[obj(f"Flag_{i}", pos=(-6 + 12 * i, 0, 6),
                                          comps=[mesh("flag", [0.2, 5, 2], "flag"),
                                                 comp("RotateGameObject", {"rotateY": True, "rotateSpeed": 4})])
                                      for i in range(2)] +
                            [obj("Confetti", pos=(0, 6, 6),
                                 comps=[mesh("confetti", [6, 0.2, 6], "confetti"),
                                        comp("Animator", {"motion": "PingPong", "motionOffset": [0, 2, 0],
                                                          "motionPeriod": 2})])]))

    # The autopilot's route: the road points, the finish pose last.
    rp = [obj(f"R_{i}", oid=f"r{i}", pos=(x, 0, z)) for i, (x, z) in enumerate(route)]
    children.append(obj("Route", children=rp))
    comps.append(comp("LevelRoute", {"waypoints": [ref(f"r{i}") for i in range(len(route))],
                                     "timeLimit": 240 + (60 if big else 0)}))
    return {"root": obj(f"Level_{n:02d}", comps=comps, children=children)}


def wheel(name, x, z, steers, driven, spring, damper):
    return obj(name, pos=(x, 0.75, z),
               comps=[comp("VehicleWheel", {"radius": WHEEL_RADIUS, "suspensionTravel": WHEEL_TRAVEL,
                                            "springRate": spring, "damperRate": damper, "steers": steers,
                                            "driven": driven, "handbrake": driven}),
                      mesh("wheel", [0.4, 1.0, 1.0], "tyre")])


def suspension(mass, wheels=4, share=1.0):
    """Spring and damper rates that settle a body of `mass` by WHEEL_SAG, damped well short of bouncing."""
    load = mass * share * GRAVITY / wheels
    spring = round(load / WHEEL_SAG)
    damper = round(0.5 * 2 * math.sqrt(spring * mass * share / wheels))
    return spring, damper


TRUCK_MASS = VEHICLES[0][4][0]
TRAILER_MASS = 900


def truck_wheels(mass):
    spring, damper = suspension(mass)
    return [wheel("Wheel_FL", -1.2, 2.1, True, False, spring, damper),
            wheel("Wheel_FR", 1.2, 2.1, True, False, spring, damper),
            wheel("Wheel_RL", -1.2, -2.1, False, True, spring, damper),
            wheel("Wheel_RR", 1.2, -2.1, False, True, spring, damper)]


def truck_prefab():
    variants = []
    # The hitch carries about a third of a trailer; its two wheels the rest.
    spring, damper = suspension(TRAILER_MASS, wheels=2, share=0.65)
    for k, (shape, length) in enumerate([("flatbed", 9), ("container", 10), ("tanker", 9), ("van", 10),
                                         ("lowboy", 11), ("logger", 9)]):
        variants.append(obj(f"Trailer_{k}", active=False, pos=(0, 0, -length / 2 - 4.2),
                            comps=[mesh(shape, [2.6, 2.8, length], f"trailer_{k}"),
                                   comp("Rigidbody", {"mass": TRAILER_MASS, "drag": 0.05, "angularDrag": 0.1,
                                                      "automaticCenterOfMass": False, "centerOfMass": [0, 1.2, 0]}),
                                   comp("BoxCollider", {"size": [2.6, 2.2, length], "center": [0, 1.8, 0]}),
                                   comp("HitchJoint", {"connectedBody": ref("self"), "kind": "Ball",
                                                       "anchor": [0, 1.0, length / 2 + 0.6],
                                                       "connectedAnchor": [0, 1.0, -3.6]})],
                            children=[wheel("Wheel_L", -1.2, -length / 2 + 1.6, False, False, spring, damper),
                                      wheel("Wheel_R", 1.2, -length / 2 + 1.6, False, False, spring, damper)]))
    driver = obj("Driver", pos=(-0.5, 2.2, 1.4),
                 comps=[comp("Animator", {"leftHandBone": ref("lhand"), "rightHandBone": ref("rhand")}),
                        comp("MovePlayerHands", {"shouldMoveHands": True,
                                                 "Hands": {"leftHand": ref("wheel_l"), "rightHand": ref("wheel_r")}})],
                 children=[obj("LeftHand", oid="lhand", pos=(-0.3, 0, 0.3)),
                           obj("RightHand", oid="rhand", pos=(0.3, 0, 0.3))])
    wheel_obj = obj("SteeringWheel", pos=(-0.5, 2.0, 1.9),
                    children=[obj("GripLeft", oid="wheel_l", pos=(-0.2, 0, 0)),
                              obj("GripRight", oid="wheel_r", pos=(0.2, 0, 0))])
    mass, com_height = VEHICLES[0][4]
    # The truck's origin is on the road between its wheels; the body rides 0.5 m above it.
    return {"root": obj("Truck", active=False, comps=[
        comp("Rigidbody", {"mass": mass, "drag": 0.05, "angularDrag": 0.1, "automaticCenterOfMass": False,
                           "centerOfMass": [0, com_height, 0.2]}),
        comp("BoxCollider", {"size": [2.8, 2.4, 6.4], "center": [0, 1.7, 0]}),
        comp("VehicleController", {"semiAutomaticGear": True,
                                   "brakeTorque": round(mass * BRAKE_DECELERATION * WHEEL_RADIUS / 4)}),
        comp("Vehicle_collision", {"Trailer": ref("trailer"), "woods_lvl2": ref("woods"), "maxLives": 5,
                                   "collisionSound": "crash", "CompleteSound": "complete", "FailSound": "fail",
                                   "audioSource": ref("self")}),
        comp("camera_angle", {"camera_distance": 14, "camera_height": 7}),
        comp("CollisionEffects", enabled=False),
        comp("VehicleProperty", {"Price": 0}),
        comp("TrafficData"),
        comp("AudioSource", {"volume": 1}),
    ], oid="self", children=[
        obj("Body", pos=(0, 1.7, 0), comps=[comp("BoxCollider", {"size": [2.6, 2.4, 6]}),
                                            mesh("truck", [2.6, 2.4, 6], "truck_body")]),
        obj("Trailer", oid="trailer", children=variants),
        obj("Woods", oid="woods", active=False, pos=(0, 3.4, -1.5), comps=[mesh("logs", [2.2, 1.2, 4], "wood")]),
        driver, wheel_obj] + truck_wheels(mass))}


def rect(x, y, w, h, anchor=(0.5, 0.5)):
    return comp("RectTransform", {"anchoredPosition": [x, y, 0], "sizeDelta": [w, h, 0],
                                  "anchorMin": [anchor[0], anchor[1], 0], "anchorMax": [anchor[0], anchor[1], 0]})


def button(name, x, y, w, h, label, calls, anchor=(0.5, 0.5), oid=None, active=None, interactable=True,
           extra=None):
    fields = {"onClick": calls}
    if not interactable:
        fields["interactable"] = False
    return obj(name, oid=oid, active=active, comps=[rect(x, y, w, h, anchor), comp("Image", {"sprite": "button"}),
                                                    comp("Button", fields)] + (extra or []),
               children=[obj("Label", comps=[rect(0, 0, w, h), comp("Text", {"text": label, "fontSize": 28,
                                                                                "alignment": "MiddleCenter"})])])


def label(name, x, y, w, h, text, oid=None, anchor=(0.5, 0.5), size=32, align="MiddleCenter"):
    return obj(name, oid=oid, comps=[rect(x, y, w, h, anchor),
                                     comp("Text", {"text": text, "fontSize": size, "alignment": align})])


# Banners take the top-left corner (a 300x250 rectangle, reaching past the middle of the canvas on a
# 4:3 screen), the top centre and the bottom centre. The HUD keeps to the corners they leave and its
# panels to the right column, at every screen shape from 4:3 to 21:9 (canvas units from the middle).
RIGHT_X, RIGHT_W = 510, 840


def panel(name, oid, title, buttons, extra=None):
    kids = [label("Title", 0, 190, 700, 80, title, size=56)] + (extra or []) + buttons
    return obj(name, oid=oid, active=False,
               comps=[rect(RIGHT_X, 0, RIGHT_W, 560), comp("Image", {"sprite": "panel"})], children=kids)


def gameplay_scene():
    levels = []
    for n in range(20):
        # Levels start inactive: the set-up activates the one played, and the others are never built.
        inst = {"prefab": f"levels/level_{n:02d}.json", "id": f"L{n:02d}", "active": False, "overrides": []}
        if "timer" in LEVEL_FEATURES[n]:
            # The countdown writes to the HUD's timer label, which lives outside the level file.
            inst["overrides"].append({"fields": {"Timer": {"TimeText": ref("timer_label")}}})
        # Each checkpoint gate moves the scene's checkpoint sequence on.
        for k in range(len(checkpoint_points(layout(n)))):
            inst["overrides"].append({"path": f"Checkpoints/Checkpoint_{k}",
                                      "fields": {"TriggerEvent": {"onEnter": [call("ckmgr", "GotoNextCk")]}}})
        levels.append(inst)
    vehicles = []
    for i, (name, colour, price, tuning, (mass, com_height)) in enumerate(VEHICLES):
        controller = dict(tuning, brakeTorque=round(mass * BRAKE_DECELERATION * WHEEL_RADIUS / 4))
        body = {"mass": mass, "centerOfMass": [0, com_height, 0.2]}
        spring, damper = suspension(mass)
        overrides = [
            {"fields": {"VehicleProperty": {"Price": price}, "VehicleController": controller, "Rigidbody": body}},
            {"path": "Body", "fields": {"MeshRenderer": {"sharedMaterial": f"truck_{name.lower()}"}}},
        ]
        for w in ["Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"]:
            overrides.append({"path": w, "fields": {"VehicleWheel": {"springRate": spring, "damperRate": damper}}})
        vehicles.append({"prefab": "prefabs/truck.json", "id": f"V{i}", "name": name, "overrides": overrides})
    materials = [comp("MaterialDefinition", {"name": f"truck_{v[0].lower()}", "color": v[1]}) for v in VEHICLES]
    for name, colour in [("asphalt", "#3A3A3F"), ("guide_arrow", "#F2D21B"), ("checkpoint", "#2BD96B"),
                         ("barrel", "#C0392B"), ("crate", "#A0783C"), ("cone", "#F28C28"), ("rock", "#6E6E6E"),
                         ("trailer", "#9AA5B1"), ("crane", "#E0B000"), ("wood", "#7B4F2C"), ("lift", "#5D6D7E"),
                         ("hazard", "#8E44AD"), ("tractor", "#27AE60"), ("concrete", "#BDC3C7"), ("white", "#FAFAFA"),
                         ("water", "#2E86C1"), ("finish", "#ECF0F1"), ("flag", "#E74C3C"), ("confetti", "#F1C40F"),
                         ("truck_body", "#2F7FD8"), ("ground", "#6B8E4E"), ("effect", "#FFD27F"),
                         ("tyre", "#1E1E1E")] + \
            [(f"trailer_{k}", c) for k, c in enumerate(["#95A5A6", "#D35400", "#BDC3C7", "#16A085", "#7F8C8D",
                                                        "#8B5A2B"])]:
        materials.append(comp("MaterialDefinition", {"name": name, "color": colour}))

    hud = obj("HUD", comps=[comp("Canvas", {"sortingOrder": 1})], children=[
        # Fuel, lives and time at the top right, left of the pause button.
        obj("FuelGauge", comps=[rect(-270, -40, 240, 40, (1, 1)), comp("Image", {"sprite": "fuel", "fillAmount": 1})],
            oid="fuel"),
        label("LivesLabel", -270, -95, 240, 50, "Lives: 5", oid="lives", anchor=(1, 1), align="MiddleLeft"),
        label("TimerLabel", -270, -150, 240, 60, "", oid="timer_label", anchor=(1, 1), size=40),
        button("PauseButton", -80, -60, 100, 100, "II", [call("gpm", "Paused")], anchor=(1, 1)),
        button("ControlChange", -80, -180, 120, 100, "Controls", [call("gpm", "control_change_GP")], anchor=(1, 1),
               oid="cntrl_btn", active=False),
        button("ControlChangeAd", -80, -180, 120, 100, "Controls (ad)", [call("gpm", "Rewaded_Control_Show")],
               anchor=(1, 1), oid="cntrl_btn_ad", extra=[comp("RewardReadyCheck")]),
        button("Horn1", -80, -300, 100, 90, "Horn 1", [], anchor=(1, 1), oid="horn1", active=False),
        button("Horn1Ad", -80, -300, 100, 90, "Horn 1 (ad)", [call("gpm", "Rewaded_Horn1_Show")], anchor=(1, 1),
               oid="horn1ad", extra=[comp("RewardReadyCheck")]),
        button("Horn2", -80, -400, 100, 90, "Horn 2", [], anchor=(1, 1), oid="horn2", active=False),
        button("Horn2Ad", -80, -400, 100, 90, "Horn 2 (ad)", [call("gpm", "Rewaded_Horn2_Show")], anchor=(1, 1),
               oid="horn2ad", extra=[comp("RewardReadyCheck")]),
        button("Horn3", -80, -500, 100, 90, "Horn 3", [], anchor=(1, 1), oid="horn3", active=False),
        button("Horn3Ad", -80, -500, 100, 90, "Horn 3 (ad)", [call("gpm", "Rewaded_Horn3_Show")], anchor=(1, 1),
               oid="horn3ad", extra=[comp("RewardReadyCheck")]),
        # Drawn under the outcome panels: a panel that asks for a choice always takes its taps.
        obj("LoadingADS", oid="loading_ads", active=False,
            comps=[rect(0, 0, 1920, 1080), comp("Image", {"sprite": "loading", "color": "#000000C0"})],
            children=[label("Text", RIGHT_X, 0, 800, 100, "Loading ad...", size=48)]),
        panel("Complete_Panel", "complete", "Level Complete", [
            button("Home", -260, -170, 220, 100, "Home", [call("gpm", "GP_Buttons_Fun", text="Home")]),
            button("Restart", 0, -170, 220, 100, "Restart", [call("gpm", "GP_Buttons_Fun", text="Restart")]),
            button("Next", 260, -170, 220, 100, "Next", [call("gpm", "GP_Buttons_Fun", text="Next")], oid="next"),
        ], extra=[label("PointsLabel", 0, 60, 600, 70, "0", oid="points"),
                  label("TotalPointsLabel", 0, -40, 600, 70, "0", oid="total_points")]),
        panel("Failed_Panel", "failed", "Level Failed", [
            button("Home", -200, -170, 240, 100, "Home", [call("gpm", "GP_Buttons_Fun", text="Home")]),
            button("Restart", 200, -170, 240, 100, "Restart", [call("gpm", "GP_Buttons_Fun", text="Restart")]),
        ]),
        panel("Pause_Panel", "pause", "Paused", [
            button("Home", -260, -170, 220, 100, "Home", [call("gpm", "GP_Buttons_Fun", text="Home")]),
            button("Restart", 0, -170, 220, 100, "Restart", [call("gpm", "GP_Buttons_Fun", text="Restart")]),
            button("Resume", 260, -170, 220, 100, "Resume", [call("gpm", "GP_Buttons_Fun", text="Resume")]),
        ]),
    ])
    controls = obj("Rovo_convas", oid="rovo_convas", comps=[
        comp("Canvas", {"sortingOrder": 0}),
        comp("Speedometer", {"SpeedText": ref("speed_label"), "GearText": ref("gear_label")})], children=[
        label("SpeedLabel", -290, 300, 220, 70, "0 km/h", oid="speed_label", anchor=(1, 0), size=40),
        label("GearLabel", -290, 240, 220, 50, "1", oid="gear_label", anchor=(1, 0), size=32),
        button("Gear_R", -360, 120, 110, 110, "R", [call("gm", "Gear_R")], anchor=(1, 0)),
        button("Gear_D", -220, 120, 110, 110, "D", [call("gm", "Gear_D")], anchor=(1, 0)),
        obj("BrakeButton", comps=[rect(-90, 300, 140, 140, (1, 0)), comp("Image", {"sprite": "brake"}),
                                  comp("Brake", cid="brake"),
                                  comp("EventTrigger", {"onPointerDown": [call("brake", "brake_down")],
                                                        "onPointerUp": [call("brake", "brake_up")]})],
            children=[label("Label", 0, 0, 140, 140, "Brake")]),
        obj("Steering", comps=[rect(240, 160, 360, 220, (0, 0)), comp("Image", {"sprite": "steering"})]),
        obj("Pedals", comps=[rect(-90, 120, 140, 140, (1, 0)), comp("Image", {"sprite": "pedal"})]),
    ])
    objects = [
        obj("Materials", comps=materials),
        obj("Sky", comps=[comp("SkyTimeOfDay", {"timeOfDay": 13}, cid="sky")]),
        obj("Ground", pos=(0, -0.1, 80), comps=[mesh("plane", [400, 0.1, 400], "ground"),
                                                comp("BoxCollider", {"size": [400, 1, 400], "center": [0, -0.4, 0]})]),
        obj("RovoCamera", oid="rovo_camera", comps=[comp("OrbitCamera", {"distance": 14, "height": 7,
                                                                         "minOrbitY": -10, "maxOrbitY": 60,
                                                                         "orbitY": 0})],
            children=[obj("MainCamera", tag="MainCamera", comps=[comp("Camera", {"fieldOfView": 60})])]),
        obj("Game_Manager", comps=[
            comp("Game_Manager", {
                "rovo_camera": ref("rovo_camera"), "Rovo_convas": ref("rovo_convas"),
                "Levels": [ref(f"L{n:02d}") for n in range(20)],
                "Vehicles": [ref(f"V{i}") for i in range(len(VEHICLES))],
                "Starting_point": [ref(f"L{n:02d}/start") for n in range(20)],
                "cut_scene_lvl1": ref("L00/cutscene"), "cut_scene_lvl2": ref("L01/cutscene"),
                "cut_scene_lvl2_woods": ref("L01/woodscut"), "cut_scene_lvl3": ref("L02/cutscene"),
                "cut_scene_lvl4": ref("L03/cutscene"), "cut_scene_lvl5": ref("L04/cutscene"),
                "cut_scene_lvl6": ref("L05/cutscene"),
                "Fual_Image": ref("fuel"),
                "ParkingEndiTimeLine": [None if LEVEL_FEATURES[n].get("no_end") else ref(f"L{n:02d}/end")
                                        for n in range(20)],
                "hitEfect": ref("hit_effect"), "lifeText": ref("lives"), "NIMBO_TIMEOBJ": ref("sky")}, cid="gm"),
            comp("Checkpoint_Manager", {"CheckPoint_Parent": [ref(f"L{n:02d}/checkpoints") for n in range(20)]},
                 cid="ckmgr"),
        ]),
        obj("GP_Manager", comps=[comp("GP_Manager", {
            "Complete_Panel": ref("complete"), "Failed_Panel": ref("failed"), "Pause_Panel": ref("pause"),
            "Cntrl_btn_AD": ref("cntrl_btn_ad"), "Cntrl_Btn": ref("cntrl_btn"),
            "Hornbtn": ref("horn1"), "Hornbtn2": ref("horn2"), "Hornbtn3": ref("horn3"),
            "Hornbtn1AD": ref("horn1ad"), "Hornbtn2AD": ref("horn2ad"), "Hornbtn3AD": ref("horn3ad"),
            "Nxt_Btn": ref("next"), "LoadingADS": ref("loading_ads"),
            "Total_Points": [100 + 50 * n if n < 10 else 300 + 60 * (n - 10) for n in range(20)],
            "points_text": ref("points"), "Total_Points_text": ref("total_points")}, cid="gpm")]),
        obj("Templates", active=False, children=[
            obj("HitEffect", oid="hit_effect", comps=[mesh("burst", [1.5, 1.5, 1.5], "effect"),
                                                      comp("RotateGameObject", {"rotateY": True, "rotateSpeed": 12}),
                                                      comp("TimedSelfDestroy", {"lifetime": 1.5})])]),
        obj("Levels", children=levels),
        obj("Vehicles", children=vehicles),
        hud,
        controls,
    ]
    return {"scene": "Game_Play", "objects": objects}



if __name__ == "__main__":
    write("prefabs/truck.json", truck_prefab())
    for n in range(20):
        write(f"levels/level_{n:02d}.json", level_file(n))
    write("scenes/game_play.json", gameplay_scene())
