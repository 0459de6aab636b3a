"""The world of the gameplay scene: the twenty level files, the prefabs of every repeated piece, the
truck and trailer models, and the vehicles' data, all from data/design/levels.jsonc and
data/design/trucks.jsonc. tools/make_gameplay.py calls it; nothing here knows about the HUD.

Conventions: x is across (right), z is along (forward), y is up; a rotation is [pitch, yaw, roll]
in degrees, yaw 0 faces +z and positive pitch lowers the nose.
"""
import bisect
import math
import random

from scene_json import comp, instance, load_design, mesh, obj, r3, ref, trucks, write


W = "prefabs/world/"
LIFT_DECK = 24     # metres of lift deck on the 3D physics: a truck and the longest trailer
MOUND_RADIUS = 14  # metres over which the ground falls away from where a lift stops
# Seconds a lift takes for its 12 m, easing in and out: the tyres hold a braked truck on the deck
# (about 4.5 m/s2 at most; in 2 s it would be 18 m/s2, more than any tyre grips).
LIFT_SECONDS = 4
# Every level starts on the level: the road keeps the first point's height for START_FLAT metres
# and the truck stands START_AT metres along it, all its wheels on that stretch, so it waits at
# rest where it was put (the first segment climbs to its next point over the rest of its length).
START_FLAT = 20
START_AT = 5

# --- materials ------------------------------------------------------------------------------------

def material(name, colour, surface=None):
    return comp("MaterialDefinition", {"name": name, "color": colour, **({"surface": surface} if surface else {})})


def materials():
    """The world's materials from data/design/materials.jsonc, then each truck's paint, trim and body."""
    out = [material(m["name"], m["color"], m.get("surface")) for m in load_design("materials.jsonc")["materials"]]
    for t in trucks():
        look = t["look"]
        key = t["name"].lower()
        out += [material(f"truck_{key}", look["paint"]), material(f"truck_{key}_trim", look["trim"]),
                material(f"truck_{key}_body", look["bodyColour"])]
    return out


# --- prefabs of the repeated pieces --------------------------------------------------------------

def part(name, shape, size, material, pos=(0, 0, 0), rot=None, comps=None, children=None):
    """A drawn piece of a model: a child object with one mesh."""
    return obj(name, pos=pos, rot=rot, comps=[mesh(shape, size, material)] + (comps or []), children=children)


def world_prefabs():
    p = {}
    # Checkpoint gate: the trigger across the road, the spinning marker above it, two posts.
    p["gate"] = obj("Checkpoint", comps=[comp("BoxCollider", {"isTrigger": True, "size": [14, 4, 3]}),
                                         comp("TriggerEvent"), comp("ARROW")],
                    children=[obj("Marker", pos=(0, 4, 0),
                                  comps=[mesh("ring", [3, 3, 0.4], "checkpoint"),
                                         comp("RotateCheckpoint", {"rotateY": True, "rotateSpeed": 2})]),
                              part("PostL", "box", [0.3, 5, 0.3], "checkpoint", pos=(-7.6, 2.5, 0)),
                              part("PostR", "box", [0.3, 5, 0.3], "checkpoint", pos=(7.6, 2.5, 0))])
    p["arrow"] = obj("Arrow", comps=[mesh("arrow", [2, 0.5, 3], "guide_arrow")])
    # Props that may be hit: three ways of carrying a physics body, each tagged "Prob".
    # A prop with a body sleeps where it was put until the truck touches it.
    p["barrel"] = obj("Barrel", tag="Prob", comps=[comp("Rigidbody", {"mass": 2, "startAsleep": True}),
                                                   comp("SphereCollider", {"radius": 0.6}),
                                                   mesh("cylinder", [1.2, 1.2, 1.2], "barrel")],
                      children=[part("Band", "cylinder", [1.25, 0.15, 1.25], "white", pos=(0, 0.2, 0))])
    p["crate"] = obj("Crate_Stack", comps=[comp("Rigidbody", {"mass": 4, "startAsleep": True}),
                                           mesh("box", [1.6, 1.6, 1.6], "crate")],
                     children=[obj("Crate", tag="Prob", comps=[comp("BoxCollider", {"size": [1.6, 1.6, 1.6]})])])
    # The cone has a body too: a prop without one would stand fast as a post and stop a truck.
    p["cone"] = obj("Cone", tag="Prob", comps=[comp("Rigidbody", {"mass": 1, "startAsleep": True}),
                                               comp("BoxCollider", {"size": [0.8, 1, 0.8]}),
                                               mesh("cone", [0.8, 1, 0.8], "cone")],
                    children=[part("Stripe", "cylinder", [0.55, 0.15, 0.55], "white", pos=(0, 0.05, 0))])
    # The fatal rock: big, dark and banded in warning stripes, so it never reads as a prop.
    p["rock"] = obj("Rock", tag="Failed", comps=[comp("BoxCollider", {"size": [3.4, 2.6, 3.4]}),
                                                 mesh("sphere", [3.6, 2.6, 3.4], "rock_dark")],
                    children=[part("WarningStripe", "cylinder", [3.7, 0.4, 3.7], "stripes", pos=(0, -0.2, 0)),
                              part("WarningPost", "box", [0.25, 3.2, 0.25], "stripes", pos=(0, 1.6, 0)),
                              part("WarningSign", "cone", [0.9, 0.8, 0.2], "stripes", pos=(0, 3.4, 0))])
    # The finish pad: the zone's first child is the parking pose.
    p["finish_pad"] = obj("FinishZone", tag="Finish",
                          comps=[comp("BoxCollider", {"isTrigger": True, "size": [14, 4, 4]}),
                                 mesh("box", [14, 0.15, 10], "finish")],
                          children=[obj("ParkingPose", pos=(0, 0.5, 3)),
                                    part("ArchL", "box", [0.4, 6, 0.4], "flag", pos=(-7.6, 3, 4)),
                                    part("ArchR", "box", [0.4, 6, 0.4], "flag", pos=(7.6, 3, 4)),
                                    part("Banner", "box", [15.6, 1, 0.2], "stripes", pos=(0, 6, 4))])
    # A trailer standing by the road; the level adds the trailer's model. Driving into the zone hitches it.
    p["standing_trailer"] = obj("StandingTrailer", children=[
        obj("ConnectZone", tag="connect", pos=(0, 0, -7),
            comps=[comp("BoxCollider", {"isTrigger": True, "size": [8, 4, 4]})]),
        part("LandingLegs", "box", [2.2, 1.2, 0.3], "metal", pos=(0, 0.6, 2))])
    # The deck is solid and kinematic: what stands on it rides along and up. It holds a truck and
    # the longest trailer; the zone sits 5 m short of its far end, so a truck is all aboard when it
    # starts and has room to stop on the deck as it eases away.
    n = LIFT_DECK
    lift = [comp("Rigidbody", {"isKinematic": True, "useGravity": False}),
            comp("BoxCollider", {"isTrigger": True, "size": [9, 3, 2], "center": [0, 1, n / 2 - 5]}),
            mesh("box", [9, 0.4, n], "lift"),
            comp("Animator", {"motion": "Rise", "motionOffset": [0, 1.5, 12], "motionPeriod": LIFT_SECONDS}, enabled=False)]
    lift_kids = [part("EdgeL", "box", [0.3, 0.5, n], "stripes", pos=(-4.5, 0.3, 0)),
                 part("EdgeR", "box", [0.3, 0.5, n], "stripes", pos=(4.5, 0.3, 0)),
                 obj("Deck", comps=[comp("BoxCollider", {"size": [9, 0.1, n], "center": [0, -0.15, 0]})])]
    p["lift"] = obj("LiftPlatform", tag="UpLift", comps=lift, children=lift_kids)
    p["lift_tower"] = obj("LiftTower", children=[part("Mast", "box", [0.8, 7, 0.8], "crane", pos=(0, 3.5, 0)),
                                                 part("Beam", "box", [0.6, 0.6, 14], "crane", pos=(0, 7, 0))])
    # A swinging hammer that crosses the road; the level sets how far it swings.
    p["hammer"] = obj("SwingingHazard", comps=[comp("Animator", {"motion": "PingPong", "motionOffset": [12, 0, 0],
                                                                 "motionPeriod": 4})],
                      children=[obj("Hammer", tag="Enemy", pos=(-6, 1, 0),
                                    comps=[comp("BoxCollider", {"isTrigger": True, "size": [2, 2, 2]}),
                                           mesh("box", [2, 2, 2], "hazard")],
                                    children=[part("Shaft", "cylinder", [0.3, 4, 0.3], "metal", pos=(0, 3, 0)),
                                              part("Band", "box", [2.1, 0.4, 2.1], "stripes")])])
    p["windmill"] = obj("Windmill", children=[
        part("Tower", "cylinder", [1.2, 10, 1.2], "concrete", pos=(0, 5, 0)),
        obj("Blades", pos=(0, 10, 0.8), comps=[mesh("sphere", [0.9, 0.9, 0.9], "white"),
                                               comp("RotateGameObject", {"rotateZ": True, "rotateSpeed": 3})],
            children=[part(f"Blade_{i}", "box", [0.5, 4, 0.12], "white",
                           pos=(2.2 * math.sin(math.radians(120 * i)), 2.2 * math.cos(math.radians(120 * i)), 0),
                           rot=(0, 0, -120 * i)) for i in range(3)])])
    p["tree_pine"] = obj("PineTree", children=[
        part("Trunk", "cylinder", [0.5, 2, 0.5], "wood", pos=(0, 1, 0), comps=[comp("BoxCollider", {"size": [0.6, 2, 0.6]})]),
        part("Crown", "cone", [3.2, 6, 3.2], "pine", pos=(0, 5, 0))])
    p["tree_round"] = obj("RoundTree", children=[
        part("Trunk", "cylinder", [0.5, 3, 0.5], "wood", pos=(0, 1.5, 0), comps=[comp("BoxCollider", {"size": [0.6, 3, 0.6]})]),
        part("Crown", "sphere", [4, 3.6, 4], "leaves", pos=(0, 4.4, 0))])
    p["house"] = obj("House", children=[
        part("Walls", "box", [8, 4, 6], "plaster", pos=(0, 2, 0), comps=[comp("BoxCollider", {"size": [8, 4, 6]})]),
        part("Roof", "wedge", [8.6, 2.4, 6.6], "roof", pos=(0, 5.2, 0)),
        part("Door", "box", [1.2, 2.2, 0.1], "wood", pos=(0, 1.1, -3.05)),
        part("WindowL", "box", [1.2, 1, 0.1], "glass", pos=(-2.5, 2.4, -3.05)),
        part("WindowR", "box", [1.2, 1, 0.1], "glass", pos=(2.5, 2.4, -3.05))])
    p["fence"] = obj("Fence", children=[
        part("RailTop", "box", [0.08, 0.12, 8], "wood", pos=(0, 1.0, 0),
             comps=[comp("BoxCollider", {"size": [0.3, 1.2, 8], "center": [0, -0.4, 0]})], children=[
            part("RailLow", "box", [0.08, 0.12, 8], "wood", pos=(0, -0.45, 0)),
            part("PostA", "box", [0.15, 1.2, 0.15], "wood", pos=(0, -0.4, -3.9)),
            part("PostB", "box", [0.15, 1.2, 0.15], "wood", pos=(0, -0.4, 3.9))])])
    # Rails and fences come in 8 m sections: the root carries the rail, so a long row stays light.
    p["guard_rail"] = obj("GuardRail", children=[
        part("Rail", "box", [0.12, 0.35, 8.1], "chrome", pos=(0, 0.7, 0),
             comps=[comp("BoxCollider", {"size": [0.3, 1.2, 8.1], "center": [0, -0.1, 0]})], children=[
            part("PostA", "box", [0.15, 0.8, 0.15], "metal", pos=(0, -0.3, -3.6)),
            part("PostB", "box", [0.15, 0.8, 0.15], "metal", pos=(0, -0.3, 3.6))])])
    p["street_light"] = obj("StreetLight", children=[
        part("Pole", "cylinder", [0.22, 6, 0.22], "metal", pos=(0, 3, 0)),
        part("Arm", "box", [1.6, 0.15, 0.15], "metal", pos=(-0.8, 6, 0)),
        part("Lamp", "sphere", [0.6, 0.35, 0.6], "lamp", pos=(-1.5, 5.85, 0))])
    p["crane"] = obj("Crane", children=[
        part("Mast", "box", [1, 8, 1], "crane", pos=(0, 4, 0)),
        part("Jib", "box", [0.6, 0.6, 9], "crane", pos=(0, 8, -2)),
        part("Cable", "box", [0.06, 3, 0.06], "metal", pos=(0, 6.5, -6)),
        part("Hook", "box", [0.6, 0.4, 0.6], "stripes", pos=(0, 5, -6))])
    p["tractor"] = obj("Tractor", children=[
        part("Body", "box", [1.6, 1.2, 2.6], "tractor", pos=(0, 0.9, 0)),
        part("Cab", "box", [1.4, 1.2, 1.2], "glass", pos=(0, 2.1, -0.4)),
        part("Exhaust", "cylinder", [0.12, 1, 0.12], "metal", pos=(0.5, 2, 0.8))] +
        [part(f"Wheel_{i}", "cylinder", [d, 0.4, d], "tyre", pos=(x, d / 2, z), rot=(0, 0, 90))
         for i, (x, z, d) in enumerate([(-0.9, -0.8, 1.4), (0.9, -0.8, 1.4), (-0.85, 1.0, 0.8), (0.85, 1.0, 0.8)])])
    p["log_pile"] = obj("LogPile", children=[
        part(f"Log_{i}", "cylinder", [0.6, 6, 0.6], "wood", pos=(-1.2 + 0.65 * (i % 4) + 0.3 * (i // 4), 0.3 + 0.55 * (i // 4), 0),
             rot=(90, 0, 0)) for i in range(7)])
    p["container"] = obj("Container", children=[
        part("Box", "box", [2.5, 2.6, 6], "container_red", pos=(0, 1.3, 0)),
        part("Doors", "box", [2.3, 2.3, 0.05], "metal", pos=(0, 1.3, 3.02))])
    p["cactus"] = obj("Cactus", children=[
        part("Stem", "capsule", [0.6, 3.2, 0.6], "cactus", pos=(0, 1.6, 0)),
        part("Arm", "capsule", [0.4, 1.4, 0.4], "cactus", pos=(0.6, 2, 0), rot=(0, 0, -40))])
    p["boulder"] = obj("Boulder", children=[part("Stone", "sphere", [2.2, 1.4, 1.8], "stone", pos=(0, 0.45, 0))])
    p["hay_bale"] = obj("HayBale", children=[part("Bale", "cylinder", [1.4, 1.2, 1.4], "hay", pos=(0, 0.7, 0),
                                                  rot=(0, 0, 90))])
    # Water beside the road: a sea, a reservoir, a frozen lake (with the "ice" material).
    p["lake"] = obj("Lake", comps=[mesh("plane", [60, 0.05, 120], "water")])
    p["dam_wall"] = obj("DamWall", children=[
        part("Wall", "box", [70, 18, 6], "concrete", pos=(0, 9, 0), comps=[comp("BoxCollider", {"size": [70, 18, 6]})]),
        part("Crest", "box", [70, 0.6, 7], "metal", pos=(0, 18.3, 0)),
        part("Spillway", "box", [8, 16, 0.2], "water", pos=(0, 8, -3.1))])
    p["pillar"] = obj("BridgePillar", children=[part("Pier", "box", [1.2, 8, 1.2], "concrete", pos=(0, -4, 0))])
    p["end_flag"] = obj("Flag", comps=[comp("RotateGameObject", {"rotateY": True, "rotateSpeed": 4})], children=[
        part("Pole", "cylinder", [0.2, 5, 0.2], "metal", pos=(0, 2.5, 0)),
        part("Cloth", "box", [0.05, 1.2, 2], "flag", pos=(0, 4.3, 1))])
    return {W + k + ".json": {"root": v} for k, v in p.items()}


# --- truck and trailer models ---------------------------------------------------------------------

TRAILER_KINDS = [("flatbed", 9), ("container", 10), ("tanker", 9), ("box", 10), ("lowboy", 11), ("logger", 9)]


def wheel_look(name, x, y, z, radius, material="tyre"):
    d = radius * 2
    # The renderer's wheel: tyre, rim and spokes around the x axle, so a turning wheel shows.
    return part(name, "wheel", [0.45, d, d], material, pos=(x, y, z))


def truck_model(t, wheels=True):
    """The truck's look as child objects: chassis, cab, body, lights and exhaust (and wheels when the
    physics does not carry them). The origin is on the road between the wheels, +z forward."""
    look = t["look"]
    key = t["name"].lower()
    paint, trim, body_mat = f"truck_{key}", f"truck_{key}_trim", f"truck_{key}_body"
    length, width, r = look["length"], look["width"], look["wheelRadius"]
    front = length / 2
    frame_y = r + 0.35
    kids = [part("Chassis", "box", [width * 0.7, 0.35, length - 0.4], "chassis", pos=(0, frame_y, 0)),
            part("BumperFront", "box", [width, 0.35, 0.25], trim, pos=(0, r + 0.1, front - 0.1)),
            part("BumperRear", "box", [width * 0.9, 0.25, 0.2], trim, pos=(0, r + 0.1, -front + 0.1))]
    if look["cab"] == "bonnet":
        bonnet = 1.5
        cab_z = front - bonnet - 0.9
        kids += [part("Bonnet", "box", [width * 0.8, 0.9, bonnet], paint, pos=(0, frame_y + 0.6, front - bonnet / 2 - 0.1)),
                 part("Grille", "box", [width * 0.6, 0.6, 0.06], "chrome", pos=(0, frame_y + 0.6, front - 0.07)),
                 part("Cab", "box", [width, 1.7, 1.8], paint, pos=(0, frame_y + 1.0, cab_z)),
                 part("Windscreen", "box", [width * 0.85, 0.7, 0.06], "glass", pos=(0, frame_y + 1.4, cab_z + 0.92))]
        cab_back = cab_z - 0.9
    else:
        cab_z = front - 1.0
        kids += [part("Cab", "box", [width, 2.2, 2.0], paint, pos=(0, frame_y + 1.25, cab_z)),
                 part("Windscreen", "box", [width * 0.9, 0.9, 0.06], "glass", pos=(0, frame_y + 1.75, front + 0.01)),
                 part("Grille", "box", [width * 0.7, 0.4, 0.06], trim, pos=(0, frame_y + 0.5, front + 0.01)),
                 part("Roof", "box", [width * 0.9, 0.35, 1.2], trim, pos=(0, frame_y + 2.5, cab_z - 0.2))]
        cab_back = cab_z - 1.0
    body_len = cab_back + front - 0.2
    body_z = -front + body_len / 2 + 0.1
    kind = look["body"]
    if kind == "box":
        kids.append(part("CargoBox", "box", [width, 2.3, body_len], body_mat, pos=(0, frame_y + 1.35, body_z),
                         children=[part("Stripe", "box", [width + 0.02, 0.25, body_len * 0.9], paint, pos=(0, -0.6, 0))]))
    elif kind == "tank":
        kids += [part("Tank", "capsule", [width * 0.9, body_len, width * 0.9], body_mat,
                      pos=(0, frame_y + 1.15, body_z), rot=(90, 0, 0)),
                 part("Walkway", "box", [0.5, 0.08, body_len * 0.8], trim, pos=(0, frame_y + 2.3, body_z))]
    elif kind == "tipper":
        kids += [part("Tipper", "box", [width, 1.3, body_len], body_mat, pos=(0, frame_y + 0.85, body_z)),
                 part("Load", "wedge", [width * 0.8, 0.6, body_len * 0.8], "gravel", pos=(0, frame_y + 1.8, body_z))]
    elif kind == "flatbed":
        kids += [part("Bed", "box", [width, 0.2, body_len], body_mat, pos=(0, frame_y + 0.3, body_z)),
                 part("CrateA", "box", [1.6, 1.4, 1.6], "crate", pos=(0, frame_y + 1.1, body_z + body_len / 4)),
                 part("CrateB", "box", [1.6, 1.0, 1.6], "crate", pos=(0, frame_y + 0.9, body_z - body_len / 4))]
    elif kind == "logs":
        kids += [part("Bolsters", "box", [width, 1.4, 0.2], trim, pos=(0, frame_y + 0.8, body_z))] + \
                [part(f"Log_{i}", "cylinder", [0.55, body_len, 0.55], body_mat,
                      pos=(-0.6 + 0.6 * (i % 3), frame_y + 0.5 + 0.5 * (i // 3), body_z), rot=(90, 0, 0))
                 for i in range(5)]
    else:
        raise SystemExit(f"trucks.jsonc: {t['name']}: unknown body '{kind}'")
    light_y = frame_y + (0.55 if look["cab"] == "bonnet" else 0.1)
    light_z = front + 0.02
    if look["lights"] == "round":
        kids += [part(f"Headlight{s}", "cylinder", [0.35, 0.1, 0.35], "headlight", pos=(x * width * 0.35, light_y, light_z),
                      rot=(90, 0, 0)) for s, x in (("L", -1), ("R", 1))]
        lamp_y, lamp_z, lamp_x = light_y, light_z, width * 0.35
    else:
        bar_y = frame_y + 2.7 if look["cab"] == "cabover" else light_y
        bar_z = light_z - (0.5 if look["cab"] == "cabover" else 0)
        kids.append(part("LightBar", "box", [width * 0.8, 0.18, 0.08], "headlight", pos=(0, bar_y, bar_z)))
        lamp_y, lamp_z, lamp_x = bar_y, bar_z, width * 0.3
    # What lights the road at night: a lamp in front of each headlight, dipped a little.
    kids += [obj(f"Lamp{s}", pos=(x * lamp_x, lamp_y, lamp_z + 0.1), rot=(11, 0, 0), comps=[comp("Light", {"spotAngle": 83})])
             for s, x in (("L", -1), ("R", 1))]
    kids += [part(f"Taillight{s}", "box", [0.3, 0.2, 0.06], "taillight", pos=(x * width * 0.4, r + 0.3, -front - 0.02))
             for s, x in (("L", -1), ("R", 1))]
    stacks = [1] if look["exhaust"] == "single" else [-1, 1]
    kids += [part(f"Exhaust{'LR'[i] if len(stacks) > 1 else ''}", "cylinder", [0.18, 2.4, 0.18], "chrome",
                  pos=(s * (width / 2 - 0.1), frame_y + 1.6, cab_back - 0.1)) for i, s in enumerate(stacks)]
    if wheels:
        kids += [wheel_look(f"Wheel{n}", x, r, z, r) for n, x, z in wheel_places(t)]
    return obj("Model", children=kids)


def wheel_places(t):
    look = t["look"]
    half_b, half_t = look["wheelbase"] / 2, look["track"] / 2
    return [("FL", -half_t, half_b), ("FR", half_t, half_b), ("RL", -half_t, -half_b), ("RR", half_t, -half_b)]


def trailer_model(kind, length):
    """A trailer's look, centred on the trailer, its front at +z."""
    colour = f"trailer_{[k for k, _ in TRAILER_KINDS].index(kind)}"
    kids = [part("Frame", "box", [1.4, 0.3, length], "chassis", pos=(0, 1.0, 0)),
            part("KingPin", "box", [0.8, 0.2, 0.8], "metal", pos=(0, 1.0, length / 2 - 0.6))]
    if kind == "flatbed":
        kids += [part("Deck", "box", [2.6, 0.2, length], colour, pos=(0, 1.3, 0)),
                 part("Load", "box", [2.2, 1.2, length * 0.5], "crate", pos=(0, 2.0, 0))]
    elif kind == "container":
        kids += [part("Deck", "box", [2.6, 0.2, length], "chassis", pos=(0, 1.3, 0)),
                 part("Container", "box", [2.5, 2.6, length - 0.4], colour, pos=(0, 2.7, 0))]
    elif kind == "tanker":
        kids += [part("Tank", "capsule", [2.3, length - 0.4, 2.3], colour, pos=(0, 2.4, 0), rot=(90, 0, 0))]
    elif kind == "box":
        kids += [part("Box", "box", [2.6, 2.8, length], colour, pos=(0, 2.6, 0)),
                 part("Stripe", "box", [2.62, 0.3, length * 0.9], "stripes", pos=(0, 1.6, 0))]
    elif kind == "lowboy":
        kids += [part("Deck", "box", [2.6, 0.2, length * 0.6], colour, pos=(0, 0.8, -length * 0.1)),
                 part("Gooseneck", "wedge", [2.4, 0.8, 2.2], colour, pos=(0, 1.4, length / 2 - 1.1)),
                 part("Digger", "box", [2.0, 1.8, 3.2], "crane", pos=(0, 1.8, -length * 0.1))]
    else:  # logger
        kids += [part("Stakes", "box", [2.6, 1.6, 0.2], "metal", pos=(0, 2.0, length / 4)),
                 part("StakesRear", "box", [2.6, 1.6, 0.2], "metal", pos=(0, 2.0, -length / 4))] + \
                [part(f"Log_{i}", "cylinder", [0.6, length - 0.6, 0.6], "wood",
                      pos=(-0.7 + 0.7 * (i % 3), 1.6 + 0.55 * (i // 3), 0), rot=(90, 0, 0)) for i in range(6)]
    kids += [wheel_look(f"Wheel{s}{a}", x * 1.1, 0.5, -length / 2 + 1.4 + a * 1.1, 0.5)
             for s, x in (("L", -1), ("R", 1)) for a in range(2)]
    return obj("Look", children=kids)


def model_prefabs():
    out = {}
    for t in trucks():
        out[f"prefabs/trucks/{t['name'].lower()}.json"] = {"root": truck_model(t, wheels=False)}
        # The cut scenes show the truck without physics, wheels and all.
        out[f"prefabs/trucks/{t['name'].lower()}_display.json"] = {"root": truck_model(t, wheels=True)}
    for kind, length in TRAILER_KINDS:
        out[f"prefabs/trailers/{kind}.json"] = {"root": trailer_model(kind, length)}
    return out


# --- the truck ------------------------------------------------------------------------------------

# Raycast wheels (3D physics): springs that settle the body by WHEEL_SAG, brakes that stop it at
# BRAKE_DECELERATION, whatever the truck weighs.
GRAVITY = 9.81
WHEEL_TRAVEL = 0.35
WHEEL_SAG = 0.12
BRAKE_DECELERATION = 6  # m/s² at full brake
TRAILER_MASS = 900
BODY_Y = 1.7  # the body's centre above the road


def suspension(mass, wheels=4, share=1.0):
    """Spring and damper rates that settle a body of `mass` by WHEEL_SAG, damped well short of bouncing."""
    load = mass * share * GRAVITY / wheels
    spring = round(load / WHEEL_SAG)
    damper = round(0.5 * 2 * math.sqrt(spring * mass * share / wheels))
    return spring, damper


def wheel_y(radius):
    # The wheel object sits at the top of its travel; settled, the tyre touches the road at y 0.
    return radius + WHEEL_TRAVEL - WHEEL_SAG + 0.02


def physics_wheel(name, x, z, radius, steers, driven, spring, damper, look=True):
    return obj(name, pos=(x, wheel_y(radius), z),
               comps=[comp("VehicleWheel", {"radius": radius, "suspensionTravel": WHEEL_TRAVEL,
                                            "springRate": spring, "damperRate": damper, "steers": steers,
                                            "driven": driven, "handbrake": driven})]
               + ([mesh("wheel", [0.45, 2 * radius, 2 * radius], "tyre")] if look else []))


def truck_prefab():
    """The parts every truck shares: body, controller, level-play components, trailers, driver."""
    variants = []
    spring, damper = suspension(TRAILER_MASS, wheels=2, share=0.65)  # the hitch carries the rest
    for k, (kind, length) in enumerate(TRAILER_KINDS):
        variants.append(obj(f"Trailer_{k}", active=False, pos=(0, 0, -length / 2 - 4.2), comps=[
            comp("Rigidbody", {"mass": TRAILER_MASS, "drag": 0.05, "angularDrag": 0.1,
                               "automaticCenterOfMass": False, "centerOfMass": [0, 1.2, 0]}),
            comp("BoxCollider", {"size": [2.6, 2.2, length], "center": [0, 1.8, 0]}),
            # A fifth wheel: the trailer jackknifes at most 80 degrees and pitches and rolls at
            # most 25 against the truck.
            comp("HitchJoint", {"connectedBody": ref("self"), "kind": "Ball", "swingLimit": 80, "tiltLimit": 25,
                                "anchor": [0, 1.0, length / 2 + 0.6], "connectedAnchor": [0, 1.0, -3.6]}),
            # What the trailer touches, the truck touched: rocks fail the level, props cost lives.
            comp("TrailerContacts")],
            children=[instance(f"prefabs/trailers/{kind}.json"),
                      physics_wheel("Wheel_L", -1.2, -length / 2 + 1.9, 0.5, False, False, spring, damper, False),
                      physics_wheel("Wheel_R", 1.2, -length / 2 + 1.9, 0.5, False, False, spring, damper, False)]))
    up = 0.6  # the truck's origin is on the road between its wheels
    driver = obj("Driver", pos=(-0.5, 1.6 + up, 1.4),
                 comps=[comp("Animator", {"leftHandBone": ref("lhand"), "rightHandBone": ref("rhand")}),
                        comp("MovePlayerHands", {"shouldMoveHands": True,
                                                 "Hands": {"leftHand": ref("wheel_l"), "rightHand": ref("wheel_r")}})],
                 children=[obj("LeftHand", oid="lhand", pos=(-0.3, 0, 0.3)),
                           obj("RightHand", oid="rhand", pos=(0.3, 0, 0.3))])
    wheel = obj("SteeringWheel", pos=(-0.5, 1.4 + up, 1.9),
                children=[obj("GripLeft", oid="wheel_l", pos=(-0.2, 0, 0)),
                          obj("GripRight", oid="wheel_r", pos=(0.2, 0, 0))])
    body = [comp("Rigidbody", {"mass": 1800, "drag": 0.05, "angularDrag": 0.1, "automaticCenterOfMass": False,
                               "centerOfMass": [0, 1, 0.2]}),
            comp("BoxCollider", {"size": [2.8, 2.4, 6.4], "center": [0, BODY_Y, 0]}),
            comp("VehicleController", {"semiAutomaticGear": True})]
    kids = [obj("Body", pos=(0, BODY_Y, 0), comps=[comp("BoxCollider", {"size": [2.6, 2.4, 6]})])]
    spring, damper = suspension(1800)
    wheels = [physics_wheel(f"Wheel_{n}", x, z, 0.5, n[0] == "F", n[0] == "R", spring, damper)
              for n, x, z in [("FL", -1.2, 2.1), ("FR", 1.2, 2.1), ("RL", -1.2, -2.1), ("RR", 1.2, -2.1)]]
    return {"root": obj("Truck", active=False, comps=body + [
        comp("Vehicle_collision", {"Trailer": ref("trailer"), "woods_lvl2": ref("woods"), "maxLives": 5,
                                   "collisionSound": "crash", "CompleteSound": "complete", "FailSound": "fail",
                                   "audioSource": ref("self")}),
        comp("camera_angle", {"camera_distance": 14, "camera_height": 7}),
        comp("CollisionEffects", enabled=False),
        comp("VehicleProperty", {"Price": 0}),
        comp("TrafficData"),
        comp("AudioSource", {"volume": 1}),
    ], oid="self", children=kids + [
        obj("Trailer", oid="trailer", children=variants),
        obj("Woods", oid="woods", active=False, pos=(0, 2.2 + up * 2, -1.5), children=[
            part(f"Log_{i}", "cylinder", [0.5, 4, 0.5], "wood", pos=(-0.55 + 0.55 * (i % 3), 0.25 * (i // 3) * 2, 0),
                 rot=(90, 0, 0)) for i in range(5)]),
        driver, wheel] + wheels)}


def vehicle_instances():
    """The garage's trucks in the gameplay scene: the shared truck with each one's own numbers and model."""
    out = []
    for i, t in enumerate(trucks()):
        look = t["look"]
        key = t["name"].lower()
        mass = t["mass"]
        controller = dict(t["engine"])
        r = look["wheelRadius"]
        body = {"mass": mass, "centerOfMass": [0, t["centreOfMassHeight"], 0.2]}
        controller["brakeTorque"] = round(mass * t.get("brakeDeceleration", BRAKE_DECELERATION) * r / 4)
        spring, damper = suspension(mass)
        tyres = dict(t.get("tyres", {}))
        overrides = []
        for n, x, z in wheel_places(t):
            overrides.append({"path": f"Wheel_{n}", "position": [x, round(wheel_y(r), 3), z], "fields": {
                "VehicleWheel": {"radius": r, "springRate": spring, "damperRate": damper, **tyres},
                "MeshRenderer": {"size": [0.45, 2 * r, 2 * r]}}})
        overrides.append({"fields": {"BoxCollider": {"size": [look["width"] + 0.3, 2.4, look["length"] + 0.4]}}})
        overrides.append({"path": "Body", "fields": {"BoxCollider": {"size": [look["width"] + 0.1, 2.4, look["length"]]}}})
        overrides.insert(0, {"fields": {"VehicleProperty": {"Price": t["price"]}, "VehicleController": controller,
                                        "Rigidbody": body}})
        out.append(instance("prefabs/truck.json", oid=f"V{i}", name=t["name"], overrides=overrides,
                            children=[instance(f"prefabs/trucks/{key}.json")]))
    return out


def ground_object():
    """The scene's ground under every level: the levels bring their terrain, so this is a floor far
    below that catches what leaves the world."""
    return obj("Ground", pos=(0, -30, 80), comps=[mesh("plane", [1200, 0.1, 1200], "ground"),
                                                  comp("BoxCollider", {"size": [1200, 1, 1200], "center": [0, -0.5, 0]})])


# --- levels ---------------------------------------------------------------------------------------

def heading(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))


def right_of(yaw_deg):
    y = math.radians(yaw_deg)
    return math.cos(y), -math.sin(y)


def forward_of(yaw_deg):
    y = math.radians(yaw_deg)
    return math.sin(y), math.cos(y)


class Route:
    """The road: a curve through the design's corner points, each corner rounded into an arc-like
    curve, with its height eased smoothly from corner to corner (no kink in the slope), and sampled
    finely enough that the road mesh built from the samples reads as a curve. Positions along it
    are metres from the start (s). A banked level tilts its corners toward their inside."""

    STEP = 2.5          # metres between samples on straight runs
    CURVE_DEGREES = 3   # degrees of turn between samples on a corner

    def __init__(self, points, radius, bank=0.0):
        self.ctrl = [(float(p[0]), float(p[1]), float(p[2])) for p in points]
        pts = [(p[0], p[1]) for p in self.ctrl]
        self.xz, self.s = [], []
        self.ctrl_s = [0.0]
        self.corners = []  # (s at A, s at B, signed bank at the middle) per rounded corner
        self._add(pts[0])
        for i in range(1, len(pts) - 1):
            a, p, b = pts[i - 1], pts[i], pts[i + 1]
            l0, l1 = math.dist(a, p), math.dist(p, b)
            d0 = ((p[0] - a[0]) / l0, (p[1] - a[1]) / l0)
            d1 = ((b[0] - p[0]) / l1, (b[1] - p[1]) / l1)
            turn = math.acos(max(-1, min(1, d0[0] * d1[0] + d0[1] * d1[1])))
            t = min(radius * math.tan(turn / 2), 0.45 * l0, 0.45 * l1)
            A = (p[0] - d0[0] * t, p[1] - d0[1] * t)
            B = (p[0] + d1[0] * t, p[1] + d1[1] * t)
            self._line_to(A)
            s_a = self.s[-1]
            n = max(2, int(math.ceil(math.degrees(turn) / self.CURVE_DEGREES)))
            mid_s = None
            for k in range(1, n + 1):
                u = k / n
                self._add(((1 - u) ** 2 * A[0] + 2 * u * (1 - u) * p[0] + u * u * B[0],
                           (1 - u) ** 2 * A[1] + 2 * u * (1 - u) * p[1] + u * u * B[1]))
                if k == n // 2:
                    mid_s = self.s[-1]
            self.ctrl_s.append(mid_s)
            # A right turn (clockwise seen from above) lowers the right side.
            cross = d0[0] * d1[1] - d0[1] * d1[0]
            self.corners.append((s_a, self.s[-1], bank * (1 if cross < 0 else -1)))
        self._line_to(pts[-1])
        self.ctrl_s.append(self.s[-1])
        self.length = self.s[-1]
        self._slopes()
        self.ys = [self.height(s) for s in self.s]
        self.banks = [self.bank(s) for s in self.s]

    def _add(self, q):
        if self.xz:
            d = math.dist(self.xz[-1], q)
            if d < 1e-6:
                return
            self.s.append(self.s[-1] + d)
        else:
            self.s.append(0.0)
        self.xz.append(q)

    def _line_to(self, q):
        a = self.xz[-1]
        d = math.dist(a, q)
        if d < 1e-6:
            return
        n = max(1, int(math.ceil(d / self.STEP)))
        for k in range(1, n + 1):
            u = k / n
            self._add((a[0] + (q[0] - a[0]) * u, a[1] + (q[1] - a[1]) * u))

    def _nearest_index(self, _, q):
        best = min(range(len(self.xz)), key=lambda i: (self.xz[i][0] - q[0]) ** 2 + (self.xz[i][1] - q[1]) ** 2)
        return best

    def _slopes(self):
        # Monotone cubic through (ctrl_s, height): smooth, and never over- or undershooting a corner's
        # height, so a level road stays level and a crest is where the design puts it.
        cs, hs = self.ctrl_s, [c[2] for c in self.ctrl]
        # The start keeps the first point's height for START_FLAT metres: the curve's first knot
        # is there.
        cs = [cs[0] + START_FLAT] + cs[1:] if len(cs) > 1 and cs[1] > cs[0] + START_FLAT else cs
        self.knots = cs
        n = len(cs)
        d = [(hs[i + 1] - hs[i]) / max(cs[i + 1] - cs[i], 1e-6) for i in range(n - 1)]
        m = [d[0]] + [0.0 if d[i - 1] * d[i] <= 0 else (d[i - 1] + d[i]) / 2 for i in range(1, n - 1)] + [d[-1]]
        for i in range(n - 1):
            if d[i] == 0:
                m[i] = m[i + 1] = 0.0
                continue
            a, b = m[i] / d[i], m[i + 1] / d[i]
            if a * a + b * b > 9:
                k = 3 / math.sqrt(a * a + b * b)
                m[i], m[i + 1] = k * a * d[i], k * b * d[i]
        # The ends run level into the start and the finish pad.
        m[0] = m[-1] = 0.0
        self.m = m

    def height(self, s):
        cs, hs, m = self.knots, [c[2] for c in self.ctrl], self.m
        if s <= cs[0]:
            return hs[0]
        for i in range(len(cs) - 1):
            if s <= cs[i + 1]:
                h = max(cs[i + 1] - cs[i], 1e-6)
                t = (s - cs[i]) / h
                return ((2 * t ** 3 - 3 * t ** 2 + 1) * hs[i] + (t ** 3 - 2 * t ** 2 + t) * h * m[i]
                        + (-2 * t ** 3 + 3 * t ** 2) * hs[i + 1] + (t ** 3 - t ** 2) * h * m[i + 1])
        return hs[-1]

    def bank(self, s):
        """Degrees the road leans at s: positive lowers its right side. Zero on the straights."""
        for a, b, top in self.corners:
            if a < s < b and top:
                return top * math.sin(math.pi * (s - a) / (b - a)) ** 2
        return 0.0

    def surface(self, s, offset):
        """Height of the road's surface `offset` metres right of its centre at s."""
        return self.height(s) - offset * math.tan(math.radians(self.bank(s)))

    def at(self, s):
        """(x, y, z) and heading at distance s."""
        s = max(0.0, min(self.length, s))
        i = bisect.bisect_left(self.s, s)
        i = max(1, min(len(self.s) - 1, i))
        a, b = self.xz[i - 1], self.xz[i]
        u = (s - self.s[i - 1]) / max(self.s[i] - self.s[i - 1], 1e-6)
        x, z = a[0] + (b[0] - a[0]) * u, a[1] + (b[1] - a[1]) * u
        return (x, self.height(s), z), heading(a, b)

    def s_of(self, seg, frac):
        """Distance along the road of a place given as a fraction of a design segment."""
        a, b = self.ctrl[seg], self.ctrl[seg + 1]
        q = (a[0] + (b[0] - a[0]) * frac, a[1] + (b[1] - a[1]) * frac)
        return self.s[self._nearest_index(None, q)]

    def beside(self, s, offset):
        """Place `offset` metres right of the road centre (left when negative) at the road's centre
        height, and the heading."""
        (x, y, z), yaw = self.at(s)
        rx, rz = right_of(yaw)
        return (x + rx * offset, y, z + rz * offset), yaw

    def slope(self, s):
        return (self.height(s + 2) - self.height(s - 2)) / 4

    def project(self, x, z, hint=None):
        """(s, offset) of the nearest point of the centre line: offset right of it, + right."""
        best = None
        rng = range(len(self.xz) - 1) if hint is None else hint
        for i in rng:
            ax, az = self.xz[i]
            bx, bz = self.xz[i + 1]
            dx, dz = bx - ax, bz - az
            ll = dx * dx + dz * dz
            u = max(0.0, min(1.0, ((x - ax) * dx + (z - az) * dz) / ll)) if ll > 0 else 0.0
            px, pz = ax + dx * u, az + dz * u
            dd = (x - px) ** 2 + (z - pz) ** 2
            if best is None or dd < best[0]:
                l = math.sqrt(ll) or 1.0
                # right of heading (dx, dz) is (dz, -dx)
                side = ((x - px) * dz - (z - pz) * dx) / l
                best = (dd, self.s[i] + u * (self.s[i + 1] - self.s[i]), side)
        return best[1], best[2], math.sqrt(best[0])


class RoadIndex:
    """Buckets of the road's segments, so the terrain asks only the few near a point."""

    def __init__(self, route, cell=24.0, reach=120.0):
        self.route, self.cell = route, cell
        self.reach = reach
        self.buckets = {}
        for i in range(len(route.xz) - 1):
            (ax, az), (bx, bz) = route.xz[i], route.xz[i + 1]
            for cx in range(int(math.floor(min(ax, bx) / cell)), int(math.floor(max(ax, bx) / cell)) + 1):
                for cz in range(int(math.floor(min(az, bz) / cell)), int(math.floor(max(az, bz) / cell)) + 1):
                    self.buckets.setdefault((cx, cz), []).append(i)

    def project(self, x, z):
        cx, cz = int(math.floor(x / self.cell)), int(math.floor(z / self.cell))
        for ring in range(0, int(self.reach / self.cell) + 2):
            near = set()
            for i in range(cx - ring, cx + ring + 1):
                for j in range(cz - ring, cz + ring + 1):
                    near.update(self.buckets.get((i, j), ()))
            if near:
                # One ring further holds anything nearer than what this ring found.
                for i in range(cx - ring - 1, cx + ring + 2):
                    for j in range(cz - ring - 1, cz + ring + 2):
                        near.update(self.buckets.get((i, j), ()))
                return self.route.project(x, z, sorted(near))
        return self.route.project(x, z)


def lift_mound(top, size=32, res=33):
    """A height field centred 8 m beyond a lift's far edge: `top` along the edge, falling off over
    MOUND_RADIUS metres ahead and to the sides, flat ground behind the edge (under the deck)."""
    heights = []
    for j in range(res):
        z = -size / 2 + size * j / (res - 1) + 8  # from the deck's far edge
        for i in range(res):
            x = -size / 2 + size * i / (res - 1)
            # Where the mound is not raised it lies under the road, so the two never fight.
            if z < 0:
                heights.append(-0.15)
                continue
            d = min(math.hypot(max(abs(x) - 4.5, 0.0), z) / MOUND_RADIUS, 1.0)
            heights.append(round(top * (1 - d) - 0.15 * d, 3))
    return {"size": [size, 0, size], "resolution": res, "heights": heights}


def level_design():
    return load_design("levels.jsonc")


# How each place finishes the road's edges: a raised kerb and pavement in town and at the port,
# a gravel shoulder where trucks work, a verge of the ground elsewhere.
EDGES = {"town": "kerb", "port": "kerb", "quarry": "shoulder", "desert": "shoulder", "coast": "shoulder",
         "mountain": "shoulder"}
KERB_HEIGHT = 0.15
GROUND_GAP = 0.13    # the terrain lies this far under the road's surface, so the two never fight
FLAT_BEYOND = 6.0    # metres of level ground beyond the road's edge before the hills take over
DECK_DEPTH = 0.9     # the bridge deck's depth under its surface (as the game builds it)
RUN_OUT = 8.0        # metres of road on past the start and the finish
WATER_BELOW = 1.2    # a lake or river lies at least this far under every point of the road it nears


class LevelBuilder:
    def __init__(self, n, d, defaults):
        self.n = n
        self.d = d
        self.width = d.get("roadWidth", defaults["roadWidth"])
        self.half = self.width / 2
        self.edge = d.get("edge", EDGES.get(d["place"], "verge"))
        self.shoulder = 1.6 if self.edge == "kerb" else 1.0
        self.route = Route(d["route"], d.get("curveRadius", defaults["curveRadius"]), d.get("bank", 0.0))
        self.index = RoadIndex(self.route)
        self.rng = random.Random(d.get("seed", n))
        self.bridges = []
        # A bridge spans the middle half of its segment, clear of the curves at either end.
        for seg in d.get("bridges", []):
            s0, s1 = self.route.ctrl_s[seg], self.route.ctrl_s[seg + 1]
            self.bridges.append((s0 + (s1 - s0) / 4, s1 - (s1 - s0) / 4))
        self.waters = []  # (centre x, z, yaw, half x, half z, level) of every lake and river
        self.pads = []    # (x, z, yaw, half x, half z): ground levelled under a building

    # where things go
    def place(self, at, offset=0.0):
        s = self.route.s_of(at[0], at[1])
        return self.route.beside(s, offset) + (s,)

    def ground(self, x, z):
        """Ground height at (x, z): the terrain's, which is the road's near the road."""
        return self.terrain_height(x, z)

    def on_bridge(self, s):
        return any(a <= s <= b for a, b in self.bridges)

    def check_level(self, s, what, behind=8, ahead=8):
        """The ground under a trailer, a zone or a lift must be level, from `behind` to `ahead` metres."""
        r = self.route
        lo, hi = max(0.0, s - behind), min(r.length, s + ahead)
        heights = [r.height(lo + (hi - lo) * k / 10) for k in range(11)]
        if max(heights) - min(heights) > 0.15:
            raise SystemExit(f"levels.jsonc: level {self.n}: the road under the {what} rises "
                             f"{max(heights) - min(heights):.1f} m between {lo:.0f} and {hi:.0f} m along it: "
                             f"give the road there one height")
        if any(abs(r.bank(lo + (hi - lo) * k / 10)) > 0.01 for k in range(11)):
            raise SystemExit(f"levels.jsonc: level {self.n}: the road under the {what} is banked: "
                             f"put it on a straight")

    # terrain (3D physics only)
    def road_ground(self, x, z):
        """What the road asks of the ground at (x, z): (height, how far the hills may take over 0..1),
        from the nearest point of the road: just under the surface across the road and its edges,
        level for FLAT_BEYOND more, then easing into the hills over the design's blend."""
        r = self.route
        s, side, dist = self.index.project(x, z)
        edge = self.half + self.shoulder
        y = r.surface(s, max(-edge, min(edge, side))) - GROUND_GAP
        # Where the road dips (bends up), the ground's flat triangles between samples would rise
        # through it: the ground goes lower there by about what a grid cell's chord sags.
        bend = (r.height(s + 2) - 2 * r.height(s) + r.height(s - 2)) / 4
        y -= max(0.0, bend) * 3.0
        if self.edge == "kerb" and abs(side) > self.half:
            y += 0  # the kerb's pavement stands on the same ground; its face covers the step
        for a, b in self.bridges:
            # The ground falls away under the bridge over 6 m, from a grid cell in from each end.
            fall = (min(s - a, b - s) - 4) / 6
            if fall > 0:
                y -= self.d.get("terrain", {}).get("bridgeDrop", 5) * min(1.0, fall)
        if s <= 0 or s >= r.length:
            # Beyond the start and the finish the road runs on for RUN_OUT: level ground beside it.
            past = math.sqrt(max(dist * dist - side * side, 0.0))
            if past <= RUN_OUT + 4:
                dist = abs(side)
        near = edge + FLAT_BEYOND
        far = near + self.d.get("terrain", {}).get("blend", 28)
        u = 0 if dist <= near else 1 if dist >= far else (dist - near) / (far - near)
        return y, u * u * (3 - 2 * u)

    def build_terrain(self):
        xs = [p[0] for p in self.route.xz]
        zs = [p[1] for p in self.route.xz]
        margin = 90
        self.tx0, self.tx1 = min(xs) - margin, max(xs) + margin
        self.tz0, self.tz1 = min(zs) - margin, max(zs) + margin
        spacing = 4.0
        self.res = int(min(161, max(self.tx1 - self.tx0, self.tz1 - self.tz0) / spacing + 1))
        sx, sz = self.tx1 - self.tx0, self.tz1 - self.tz0
        t = self.d.get("terrain", {})
        amp = t.get("hills", 6)
        rng = random.Random(self.d.get("seed", self.n) * 7 + 1)
        waves = [(rng.uniform(0.008, 0.025), rng.uniform(0.008, 0.025), rng.uniform(0, 6.3), rng.uniform(0.5, 1))
                 for _ in range(4)]
        self.tsize = (sx, sz)
        self.road_at = []  # per sample: the road's wish (height, blend), kept for the lakes' shores
        grid = []
        for iz in range(self.res):
            z = self.tz0 + sz * iz / (self.res - 1)
            for ix in range(self.res):
                x = self.tx0 + sx * ix / (self.res - 1)
                hill = sum(w * math.sin(x * fx + z * fz + ph) for fx, fz, ph, w in waves) / 2.5 * amp + amp * 0.6
                road, u = self.road_ground(x, z)
                self.road_at.append((road, u))
                grid.append(road + (hill - road) * u)
        self.grid = grid

    def shape_ground(self, x, z, hx, hz, yaw, inside, shore=8.0, keep_road=True):
        """Sets the ground in a turned rectangle to `inside`, easing back over `shore` metres;
        the road's own ground (and its embankment, falling 1 in 1.5) is never moved."""
        sx, sz = self.tsize
        rx, rz = right_of(yaw)
        fx, fz = forward_of(yaw)
        reach = math.hypot(hx, hz) + shore
        i0 = max(0, int((x - reach - self.tx0) / sx * (self.res - 1)))
        i1 = min(self.res - 1, int((x + reach - self.tx0) / sx * (self.res - 1)) + 1)
        j0 = max(0, int((z - reach - self.tz0) / sz * (self.res - 1)))
        j1 = min(self.res - 1, int((z + reach - self.tz0) / sz * (self.res - 1)) + 1)
        for j in range(j0, j1 + 1):
            gz = self.tz0 + sz * j / (self.res - 1)
            for i in range(i0, i1 + 1):
                gx = self.tx0 + sx * i / (self.res - 1)
                lx = (gx - x) * rx + (gz - z) * rz
                lz = (gx - x) * fx + (gz - z) * fz
                out = math.hypot(max(abs(lx) - hx, 0.0), max(abs(lz) - hz, 0.0))
                if out >= shore:
                    continue
                k = j * self.res + i
                w = 1 - out / shore
                w = w * w * (3 - 2 * w)
                target = self.grid[k] + (inside - self.grid[k]) * w
                road, u = self.road_at[k]
                if keep_road:
                    if u <= 0:
                        continue
                    # The embankment: within the blend the ground keeps within 1 in 1.5 of the road.
                    s, side, dist = self.index.project(gx, gz)
                    slope_room = max(0.0, dist - self.half - self.shoulder - FLAT_BEYOND) / 1.5
                    target = max(target, road - slope_room)
                self.grid[k] = target

    def terrain_height(self, x, z):
        """The ground as the physics and the renderer have it: each grid cell split into two
        triangles from (i, j) to (i + 1, j + 1)."""
        sx, sz = self.tsize
        fx = (x - self.tx0) / sx * (self.res - 1)
        fz = (z - self.tz0) / sz * (self.res - 1)
        ix, iz = max(0, min(self.res - 2, int(math.floor(fx)))), max(0, min(self.res - 2, int(math.floor(fz))))
        u, v = max(0.0, min(1.0, fx - ix)), max(0.0, min(1.0, fz - iz))
        g, r = self.grid, self.res
        h00, h10 = g[iz * r + ix], g[iz * r + ix + 1]
        h01, h11 = g[(iz + 1) * r + ix], g[(iz + 1) * r + ix + 1]
        if u >= v:
            return h00 + (h10 - h00) * u + (h11 - h10) * v
        return h00 + (h01 - h00) * v + (h11 - h01) * u

    def terrain(self):
        cx, cz = (self.tx0 + self.tx1) / 2, (self.tz0 + self.tz1) / 2
        return obj("Terrain", pos=(cx, 0, cz), comps=[
            comp("TerrainCollider", {"size": [self.tsize[0], 0, self.tsize[1]], "resolution": self.res,
                                     "heights": [round(h, 2) for h in self.grid]}),
            comp("MeshRenderer", {"mesh": "terrain", "sharedMaterial": self.d.get("ground", "grass")})])

    # the road
    def road(self):
        """The road as the level file carries it: its centre line, lean and bridges; the game builds
        the surface, its edges, lines and parapets from them when the level loads, and drives on
        that same surface."""
        r = self.route
        fields = {"points": [r3((q[0], y, q[1])) for q, y in zip(r.xz, r.ys)],
                  "width": self.width, "shoulder": self.shoulder, "runOut": RUN_OUT,
                  "kerbHeight": KERB_HEIGHT if self.edge == "kerb" else 0.0,
                  "roadMaterial": self.d.get("roadMaterial", "asphalt"), "lineMaterial": "road_line",
                  "edgeMaterial": {"kerb": "concrete", "shoulder": "gravel"}.get(self.edge, self.d.get("ground", "grass")),
                  "bridgeMaterial": "concrete"}
        if any(abs(b) > 1e-6 for b in r.banks):
            fields["banks"] = [round(b, 2) for b in r.banks]
        if self.bridges:
            fields["bridges"] = [round(v, 2) for a, b in self.bridges for v in (a, b)]
        return obj("Road", comps=[comp("RoadSurface", fields), comp("MeshCollider")])

    def build(self):
        d, r = self.d, self.route
        self.build_terrain()
        river = self.plan_river()
        plan = self.plan_scenery()
        children = [None]  # the terrain, once everything has shaped it
        children.append(self.road())
        if r.ctrl_s[1] < START_FLAT + 10:
            raise SystemExit(f"levels.jsonc: level {self.n}: the first corner is {r.ctrl_s[1]:.0f} m along the "
                             f"road; the start needs {START_FLAT + 10} m of road before it")
        (x0, y0, z0), yaw0 = r.at(START_AT)
        children.append(obj("StartPoint", oid="start", pos=(x0, y0 + 0.5, z0), rot=(0, yaw0, 0)))

        # Checkpoints at the design's inner corners, the guide arrows half-way to each, above the roof
        # of the tallest truck so a truck under one never hides it.
        arrows, gates = [], []
        ck = list(range(1, len(r.ctrl) - 1))
        for k, i in enumerate(ck):
            s = r.ctrl_s[i]
            prev = r.ctrl_s[i - 1]
            (ax, ay, az), ayaw = r.at((prev + s) / 2)
            arrows.append(instance(W + "arrow.json", name=f"Arrow_{k}", oid=f"arrow{k}", active=(k == 0),
                                   pos=(ax, ay + 4.5, az), rot=(0, ayaw, 0)))
            (gx, gy, gz), gyaw = r.at(s)
            fields = {"CurrentArrow": ref(f"arrow{k}")}
            if k + 1 < len(ck):
                fields["NextArrow"] = ref(f"arrow{k + 1}")
            post = self.half + 0.6
            gates.append(instance(W + "gate.json", name=f"Checkpoint_{k}", pos=(gx, gy, gz), rot=(0, gyaw, 0),
                                  overrides=[{"fields": {"ARROW": fields,
                                                         "BoxCollider": {"size": [self.width, 4, 3]}}},
                                             {"path": "PostL", "position": [-post, 2.5, 0]},
                                             {"path": "PostR", "position": [post, 2.5, 0]}]))
        children.append(obj("GuideArrows", children=arrows))
        children.append(obj("Checkpoints", oid="checkpoints", children=gates))

        # Props beside the road, as the design lists them: [kind, segment, fraction, side].
        props = []
        for k, (kind, seg, frac, side) in enumerate(d["props"]):
            off = side * self.half
            if abs(side) >= 1:
                # Beside the road a prop stands on the ground, clear of the kerb or the shoulder.
                off = math.copysign(max(abs(off), self.half + self.shoulder + 1.0), side)
            (x, _, z), yaw, _s = self.place((seg, frac), off)
            y = self.stand(x, z, yaw, kind, solid=True)
            if kind == "barrel":
                props.append(instance(W + "barrel.json", name=f"Barrel_{k}", pos=(x, y + 0.6, z)))
            elif kind == "crate":
                props.append(instance(W + "crate.json", name=f"Crate_{k}_Stack", pos=(x, y + 0.8, z), rot=(0, yaw, 0)))
            elif kind == "cone":
                props.append(instance(W + "cone.json", name=f"Cone_{k}", pos=(x, y + 0.5, z)))
            else:
                raise SystemExit(f"levels.jsonc: level {self.n}: unknown prop '{kind}'")
        # Props stand apart: one hit is one prop.
        spots = [(p["position"][0], p["position"][2], p["name"]) for p in props]
        for i, (x, z, name) in enumerate(spots):
            for x2, z2, name2 in spots[i + 1:]:
                if math.hypot(x - x2, z - z2) < 8:
                    raise SystemExit(f"levels.jsonc: level {self.n}: {name} and {name2} stand "
                                     f"{math.hypot(x - x2, z - z2):.1f} m apart; keep props 8 m apart")
        children.append(obj("Props", children=props))

        rocks = []
        for k, (seg, frac, side) in enumerate(d["rocks"]):
            (x, _, z), yaw, _s = self.place((seg, frac), side * self.half)
            rocks.append(instance(W + "rock.json", name=f"Rock_{k}", pos=(x, self.stand(x, z, yaw, "rock") + 1.1, z),
                                  rot=(0, yaw + 25 * k, 0)))
        children.append(obj("Obstacles", children=rocks))

        children += self.features(river)
        children.append(self.scenery(plan))
        children[0] = self.terrain()

        comps = []
        if "timer" in d:
            comps.append(comp("Timer", {"totalTimeSec": d["timer"]}))

        # Finish pad at the end of the road, and the end sequence (a level may have none).
        (fx, fy, fz), fyaw = r.at(r.length)
        children.append(instance(W + "finish_pad.json", pos=(fx, fy, fz), rot=(0, fyaw, 0), overrides=[
            {"fields": {"BoxCollider": {"size": [self.width, 4, 4]},
                        "MeshRenderer": {"size": [self.width, 0.15, 10]}}},
            {"path": "ArchL", "position": [-self.half - 0.6, 3, 4]},
            {"path": "ArchR", "position": [self.half + 0.6, 3, 4]},
            {"path": "Banner", "fields": {"MeshRenderer": {"size": [self.width + 1.6, 1, 0.2]}}}]))
        if d.get("endSequence", True):
            children.append(obj("EndSequence", oid="end", active=False, pos=(fx, fy, fz), rot=(0, fyaw, 0), children=[
                instance(W + "end_flag.json", name=f"Flag_{i}", pos=(-6 + 12 * i, 0, 6)) for i in range(2)] + [
                obj("Confetti", pos=(0, 6, 6), comps=[mesh("box", [6, 0.2, 6], "confetti"),
                                                      comp("Animator", {"motion": "PingPong", "motionOffset": [0, 2, 0],
                                                                        "motionPeriod": 2})])]))

        # The autopilot's route: the road's curve points, about a reach apart, the finish last.
        way, last = [], -1e9
        for i, q in enumerate(r.xz):
            s = r.s[i]
            if s - last >= 7 or i == len(r.xz) - 1:
                if i == len(r.xz) - 1 and way and r.length - last < 3:
                    way.pop()
                way.append((q[0], r.height(s), q[1]))
                last = s
        children.append(obj("Route", children=[obj(f"R_{i}", oid=f"r{i}", pos=p) for i, p in enumerate(way)]))
        comps.append(comp("LevelRoute", {"waypoints": [ref(f"r{i}") for i in range(len(way))],
                                         "timeLimit": d["timeLimit"]}))
        name = f"Level_{self.n:02d}"
        return {"root": obj(name, comps=comps, children=children)}

    def plan_river(self):
        """Flowing water by the road (or under its bridge), dug into the ground below the road."""
        d, r = self.d, self.route
        if "river" not in d.get("motion", []):
            return None
        seg = d.get("riverAt", [len(r.ctrl) - 2, 0.3])
        (x, y, z), yaw, s = self.place(seg[:2], (seg[2] if len(seg) > 2 else 3.2) * self.half)
        yaw += d.get("riverTurn", 0)
        level = self.add_water(x, z, 4, 20, yaw=yaw, depth=1.0, shore=3)
        return x, z, yaw, level

    def features(self, river):
        d, r = self.d, self.route
        out = []
        if "hitch" in d:
            (hx, hy, hz), yaw, s = self.place(d["hitch"])
            self.check_level(s, "standing trailer")
            kind, length = TRAILER_KINDS[[0, 1, 3, 4, 5, 2][self.n]]
            out.append(instance(W + "standing_trailer.json", oid="trailer", pos=(hx, hy, hz), rot=(0, yaw, 0),
                                children=[instance(f"prefabs/trailers/{kind}.json", pos=(0, 0, 0))]))
            models = [instance(f"prefabs/trucks/{t['name'].lower()}_display.json", name=f"Model_{t['name']}",
                               active=False) for t in trucks()]
            out.append(obj("HitchCutScene", oid="cutscene", active=False, pos=(hx, hy, hz), rot=(0, yaw, 0),
                           children=[
                                     obj("Crane", pos=(4, 0, 0),
                                         comps=[comp("Animator", {"motion": "PingPong", "motionOffset": [0, 0, -6],
                                                                  "motionPeriod": 6.1})],
                                         children=[instance(W + "crane.json", name="Rig")]),
                                     obj("VehicleModels", pos=(0, 0, -10), children=models)]))
        if "woods" in d:
            (wx, wy, wz), yaw, s = self.place(d["woods"])
            self.check_level(s, "wood loading zone")
            out.append(obj("WoodYard", pos=(wx, wy, wz), rot=(0, yaw, 0), children=[
                obj("WoodZone", tag="woods", comps=[comp("BoxCollider", {"isTrigger": True, "size": [10, 4, 4]})],
                    # Where the truck stands while it is loaded: about where it is when its nose
                    # meets the zone, so a hitched trailer is not left metres behind.
                    children=[obj("LoadPose", pos=(0, 0.05, -4))]),
                instance(W + "log_pile.json", pos=(self.half + 5, 0, 3))]))
            out.append(obj("WoodCutScene", oid="woodscut", active=False, pos=(wx, wy, wz), rot=(0, yaw, 0),
                           children=[obj("Loader", pos=(6, 0, 3),
                                         comps=[comp("Animator", {"motion": "PingPong", "motionOffset": [-4, 0, 0],
                                                                  "motionPeriod": 5})],
                                         children=[instance(W + "crane.json", name="Rig", rot=(0, -90, 0))])]))
        if "lift" in d:
            (lx, ly, lz), yaw, s = self.place(d["lift"])
            self.check_level(s, "lift", behind=LIFT_DECK / 2, ahead=12 + LIFT_DECK / 2 + 8 + MOUND_RADIUS)
            # The platform carries the truck 12 m along the road and 1.5 m up over LIFT_SECONDS; the motion
            # moves the local position in the level's frame, so the offset follows the road's heading.
            fx, fz = forward_of(yaw)
            out.append(instance(W + "lift.json", pos=(lx, ly + 0.2, lz), rot=(0, yaw, 0), overrides=[
                {"fields": {"Animator": {"motionOffset": [round(fx * 12, 3), 1.5, round(fz * 12, 3)]}}}]))
            rx, rz = right_of(yaw)
            for side in (-1, 1):
                out.append(instance(W + "lift_tower.json", name=f"LiftTower_{'LR'[side > 0]}",
                                    pos=(lx + rx * side * (self.half + 1.5) + fx * 6, ly, lz + rz * side * (self.half + 1.5) + fz * 6),
                                    rot=(0, yaw, 0)))
            # Where the deck stops, a mound of ground falls away from its far edge on every side,
            # so a truck can leave the raised deck in any direction the road takes.
            top = 0.2 + 1.5 - 0.1
            ahead = 12 + LIFT_DECK / 2 + 8
            out.append(obj("LiftMound", pos=(lx + fx * ahead, ly, lz + fz * ahead), rot=(0, yaw, 0),
                           comps=[comp("TerrainCollider", lift_mound(top)), mesh("terrain", [32, 0, 32], d.get("ground", "grass"))],
                           children=[part("Surface", "box", [9, 0.1, MOUND_RADIUS], "concrete",
                                          pos=(0, top / 2, -8 + MOUND_RADIUS / 2))]))
        for k, at in enumerate(d.get("hazards", [])):
            (ex, ey, ez), yaw, s = self.place(at)
            rx, rz = right_of(yaw)
            swing = self.width - 2
            out.append(instance(W + "hammer.json", name="SwingingHazard" if k == 0 else f"SwingingHazard_{k}",
                                pos=(ex, ey, ez), rot=(0, yaw, 0), overrides=[
                {"fields": {"Animator": {"motionOffset": [round(rx * swing, 3), 0, round(rz * swing, 3)],
                                         "motionPeriod": 4 + k}}},
                {"path": "Hammer", "position": [-swing / 2, 1, 0]}]))
        motion = d.get("motion", [])
        if "tractor" in motion:
            (cx, cy, cz), yaw, s = self.place((0, 0.5), -(self.half + 22))
            pts = [(8 * math.cos(i * math.pi / 2), 0, 8 * math.sin(i * math.pi / 2)) for i in range(4)]
            out.append(obj("TractorPath", oid="tractorpath", pos=(cx, self.ground(cx, cz), cz),
                           comps=[comp("EditorPath", {"path_objs": [ref(f"tp{i}") for i in range(4)]})],
                           children=[obj(f"WP_{i}", oid=f"tp{i}", pos=p) for i, p in enumerate(pts)]))
            out.append(obj("Tractor", pos=(cx + 8, self.ground(cx + 8, cz), cz),
                           comps=[comp("MovePathScript", {"PathFollow": ref("tractorpath"), "speed": 4})],
                           children=[instance(W + "tractor.json", name="Look")]))
        if "windmills" in motion:
            for k, at in enumerate(d.get("windmillsAt", [[0, 0.5, 3.5], [1, 0.5, -3.5]])):
                (x, _, z), yaw, s = self.place(at[:2], at[2] * self.half)
                out.append(instance(W + "windmill.json", name=f"Windmill_{k}", pos=(x, self.ground(x, z), z),
                                    rot=(0, yaw + 90, 0)))
        if river:
            x, z, yaw, level = river
            out.append(obj("River", pos=(x, level, z), rot=(0, yaw, 0),
                           comps=[mesh("box", [8, 0.05, 40], "water"), comp("Offset_Change", {"scrollSpeed": 0.3})]))
        return out

    # Footprints (half x, half z) of the pieces that stand on levelled ground, and of water.
    PADDED = {"house": (4.3, 3.3), "container": (1.25, 3.0), "crane": (0.5, 0.5), "dam_wall": (35, 3.5),
              "log_pile": (1.4, 3.0)}
    LAKE_HALF = (30, 60)

    def plan_scenery(self):
        """Where the design's landmarks go: rows along the road, single pieces and scatter. Water and
        buildings shape the ground first (basins under lakes, level pads under buildings), so
        everything placed afterwards stands on the final ground."""
        d, r = self.d, self.route
        plan = []

        def put(kind, x, z, yaw, overrides=None, pitch=0.0, length=1.0):
            plan.append((kind, x, z, yaw, overrides, pitch, length))

        # Which drawn part a scenery entry's "material" paints.
        painted = {"house": "Walls", "container": "Box", "lake": None}
        for e in d.get("scenery", []):
            kind = e["kind"]
            over = None
            if e.get("material"):
                if kind not in painted:
                    raise SystemExit(f"levels.jsonc: level {self.n}: a {kind} takes no material")
                over = [{"fields": {"MeshRenderer": {"sharedMaterial": e["material"]}}}]
                if painted[kind]:
                    over[0]["path"] = painted[kind]
            if "row" in e:  # [seg0, frac0, seg1, frac1]: pieces every `every` metres at `side` m
                s0 = r.s_of(e["row"][0], e["row"][1])
                s1 = r.s_of(e["row"][2], e["row"][3])
                step = e.get("every", 8)
                sides = [e["side"]] if e.get("both") is None else [e["side"], -e["side"]]
                s = s0
                sections = kind in ("fence", "guard_rail")
                for side in sides:
                    off = math.copysign(self.half + abs(side), side)
                    s = s0
                    while s <= s1 + 1e-6:
                        if not sections:
                            # A bridge's parapets do the rails' work; nothing of a row stands over its hollow.
                            if not any(a - 6 < s < b + 6 for a, b in self.bridges):
                                (x, y, z), yaw = r.beside(s, off)
                                put(kind, x, z, yaw + (180 if side < 0 and kind == "street_light" else 0), over)
                            s += step
                            continue
                        # An 8 m section spans the chord between its two posts, both on the row's
                        # line beside the road, so on a bend neither end reaches toward the road.
                        (ax, _, az), _ = r.beside(s, off)
                        e_s = s
                        while e_s < r.length:
                            e_s += 0.25
                            (bx, _, bz), _ = r.beside(e_s, off)
                            if math.hypot(bx - ax, bz - az) >= step:
                                break
                        if e_s > s1 + step / 2 or any(a - 6 < e_s and s < b + 6 for a, b in self.bridges):
                            s = e_s
                            continue
                        x, z = (ax + bx) / 2, (az + bz) / 2
                        # On the outside of a bend the chord's middle would cut toward the road:
                        # the section moves out until its middle touches the row's line.
                        _ms, mside, _md = self.index.project(x, z)
                        if abs(mside) < abs(off):
                            (mx, _, mz), _ = r.beside(_ms, off)
                            x, z = mx, mz
                        chord = math.hypot(bx - ax, bz - az)
                        rise = self.ground(bx, bz) - self.ground(ax, az)
                        put(kind, x, z, heading((ax, az), (bx, bz)), over, -math.degrees(math.atan2(rise, chord)),
                            min(1.0, chord / 8.1))
                        s = e_s
            elif "at" in e:
                (x, y, z), yaw, _s = self.place(e["at"][:2], math.copysign(self.half + abs(e["at"][2]), e["at"][2]))
                put(kind, x, z, yaw + e.get("turn", 0), over)
            elif "scatter" in e:
                rng = random.Random(self.n * 101 + len(plan))
                near, far = e.get("near", 14), e.get("far", 70)
                placed = 0
                tries = 0
                while placed < e["scatter"] and tries < e["scatter"] * 20:
                    tries += 1
                    s = rng.uniform(0, r.length)
                    off = rng.choice((-1, 1)) * (self.half + rng.uniform(near, far))
                    (x, y, z), yaw = r.beside(s, off)
                    if self.dist_to_road(x, z) < self.half + near - 1:
                        continue
                    put(kind, x, z, rng.uniform(0, 360), over)
                    placed += 1
        # Lakes first: each lies under every point of the road it comes near.
        for kind, x, z, yaw, over, pitch, _ in plan:
            if kind == "lake":
                self.add_water(x, z, *self.LAKE_HALF, yaw=yaw)
        for kind, x, z, yaw, over, pitch, _ in plan:
            if kind in self.PADDED:
                hx, hz = self.PADDED[kind]
                self.shape_ground(x, z, hx + 3, hz + 3, yaw, self.ground(x, z), shore=5)
        return plan

    def add_water(self, x, z, hx, hz, yaw=0.0, depth=1.5, shore=8.0):
        """A water surface over a turned rectangle: its level is under the ground at its rim and
        WATER_BELOW under every point of the road within reach; the ground is dug into a basin
        under it and rises to its old height at the rim. Returns the water's level."""
        r = self.route
        rx, rz = right_of(yaw)
        fx, fz = forward_of(yaw)
        rim = []
        for k in range(24):
            a = 2 * math.pi * k / 24
            u, v = math.cos(a), math.sin(a)
            m = max(abs(u) / hx, abs(v) / hz)
            lx, lz = u / m, v / m
            rim.append(self.ground(x + rx * lx + fx * lz, z + rz * lx + fz * lz))
        level = min(rim) - 0.3
        reach = self.half + self.shoulder + FLAT_BEYOND + 8
        for (qx, qz), s in zip(r.xz, r.s):
            lx = (qx - x) * rx + (qz - z) * rz
            lz = (qx - x) * fx + (qz - z) * fz
            if abs(lx) < hx + reach and abs(lz) < hz + reach:
                edge = self.half + self.shoulder
                level = min(level, min(r.surface(s, -edge), r.surface(s, edge)) - WATER_BELOW)
        self.shape_ground(x, z, max(hx - shore, 1), max(hz - shore, 1), yaw, level - depth, shore=shore)
        self.waters.append((x, z, yaw, hx, hz, level))
        return level

    def water_of(self, x, z):
        for wx, wz, yaw, hx, hz, level in self.waters:
            if abs(wx - x) < 1e-6 and abs(wz - z) < 1e-6:
                return level
        raise SystemExit(f"levels.jsonc: level {self.n}: no water at {x:.1f}, {z:.1f}")

    # Half sizes of what a piece stands on (its base, or half a round piece's), metres.
    BASES = {"house": (4.0, 3.0), "container": (1.25, 3.0), "crane": (0.5, 0.5), "dam_wall": (35, 3),
             "log_pile": (1.2, 2.5), "hay_bale": (0.35, 0.6), "boulder": (0.3, 0.25), "windmill": (0.3, 0.3),
             "street_light": (0.11, 0.11), "barrel": (0.4, 0.4), "crate": (0.8, 0.8), "cone": (0.4, 0.4),
             "rock": (1.2, 1.2)}

    def stand(self, x, z, yaw, kind, solid=False):
        """The height a piece stands at: the lowest ground under its base, so no corner of it
        floats (on a slope its upper side sits a little into the ground). A body (`solid`) stands
        half-way between the lowest and the highest: on a slope it neither hangs far over the low
        side nor starts deep in the high one."""
        hx, hz = self.BASES.get(kind, (0.25, 0.25))
        rx, rz = right_of(yaw)
        fx, fz = forward_of(yaw)
        pick = (lambda hs: (max(hs) + min(hs)) / 2) if solid else min
        return pick([self.floor(x + rx * u * hx + fx * w * hz, z + rz * u * hx + fz * w * hz)
                     for u in (-1, 0, 1) for w in (-1, 0, 1)])

    def floor(self, x, z):
        """What stands under (x, z): the road's surface (its kerb's top) over the road, else the ground."""
        r = self.route
        s, side, dist = self.index.project(x, z)
        if dist <= self.half + self.shoulder and 0 < s < r.length and not self.on_bridge(s):
            return r.surface(s, side) + (KERB_HEIGHT if self.edge == "kerb" and abs(side) > self.half else 0)
        return self.ground(x, z)

    def scenery(self, plan):
        r = self.route
        items = []
        count = {}
        for kind, x, z, yaw, over, pitch, length in plan:
            count[kind] = count.get(kind, 0) + 1
            y = self.ground(x, z) if kind in ("fence", "guard_rail") else self.stand(x, z, yaw, kind)
            if kind == "lake":
                y = self.water_of(x, z)
            items.append(instance(W + kind + ".json", name=f"{kind}_{count[kind]}", pos=(x, y, z),
                                  rot=(pitch, yaw, 0), overrides=over,
                                  scale=(1, 1, round(length, 3)) if length < 0.999 else None))
        for a, b in self.bridges:
            # Piers under the deck; the deck's parapets are part of the road.
            s = a + 4
            while s < b - 2:
                for side in (-1, 1):
                    (x, y, z), yaw = r.beside(s, side * (self.half - 1))
                    count["pillar"] = count.get("pillar", 0) + 1
                    # From under the deck down into the ground, half a metre deep.
                    top = r.surface(s, side * (self.half - 1)) - DECK_DEPTH
                    height = round(top - self.ground(x, z) + 0.5, 2)
                    if height < 2:
                        continue
                    items.append(instance(W + "pillar.json", name=f"pillar_{count['pillar']}", pos=(x, top, z),
                                          rot=(0, yaw, 0), overrides=[
                        {"path": "Pier", "position": [0, -height / 2, 0],
                         "fields": {"MeshRenderer": {"size": [1.2, height, 1.2]}}}]))
                s += 12
        return obj("Scenery", children=items)

    def dist_to_road(self, x, z):
        return min(math.hypot(q[0] - x, q[1] - z) for q in self.route.xz)


def levels():
    design = level_design()
    defaults = design["defaults"]
    out = []
    for n, d in enumerate(design["levels"]):
        if d["level"] != n:
            raise SystemExit(f"levels.jsonc: entry {n} says level {d['level']}: keep them in order")
        out.append(d)
    if len(out) != 20:
        raise SystemExit(f"levels.jsonc: {len(out)} levels; the menu offers 20")
    return out, defaults


def write_world():
    for rel, doc in world_prefabs().items():
        write(rel, doc)
    for rel, doc in model_prefabs().items():
        write(rel, doc)
    write("prefabs/truck.json", truck_prefab())
    lv, defaults = levels()
    for n, d in enumerate(lv):
        write(f"levels/level_{n:02d}.json", LevelBuilder(n, d, defaults).build())
    return lv
