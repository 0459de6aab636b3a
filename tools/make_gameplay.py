#!/usr/bin/env python3
"""Writes the gameplay scene, its twenty level files, the truck prefab and the prefabs of the
world's pieces.

The levels and trucks are designed in data/design/levels.jsonc and data/design/trucks.jsonc;
tools/world.py lays them out (roads, terrain, gates, props, zones, scenery, truck models). This
file puts the scene together: the level and vehicle directories, the HUD and the driving controls.
Run it after changing a design file: python3 tools/make_gameplay.py
"""
import functools

import scene_json
from scene_json import RIGHT_X, call, comp, label, mesh, obj, panel, rect, ref, write
import world


# The HUD letters its buttons a little smaller than the menu does.
button = functools.partial(scene_json.button, text_size=28)


def gameplay_scene(design):
    levels = []
    for n, d in enumerate(design):
        # Levels start inactive: the set-up activates the one played, and the others are never built.
        inst = {"prefab": f"levels/level_{n:02d}.json", "id": f"L{n:02d}", "active": False, "overrides": []}
        if "timer" in d:
            # The countdown writes to the HUD's timer label, which lives outside the level file.
            inst["overrides"].append({"fields": {"Timer": {"TimeText": ref("timer_label")}}})
        # Each checkpoint gate moves the scene's checkpoint sequence on.
        for k in range(len(d["route"]) - 2):
            inst["overrides"].append({"path": f"Checkpoints/Checkpoint_{k}",
                                      "fields": {"TriggerEvent": {"onEnter": [call("ckmgr", "GotoNextCk")]}}})
        levels.append(inst)
    vehicles = world.vehicle_instances()
    materials = world.materials()

    hud = obj("HUD", comps=[comp("Canvas", {"sortingOrder": 1})], children=[
        # Fuel, lives and time at the top right, left of the pause button.
        obj("FuelGauge", comps=[rect(-270, -40, 240, 40, (1, 1)), comp("Image", {"sprite": "fuel", "fillAmount": 1})],
            oid="fuel"),
        label("LivesLabel", -270, -95, 240, 50, "Lives: 5", oid="lives", anchor=(1, 1), align="MiddleLeft"),
        # Shown for a few seconds when the truck is put back on the road.
        label("RecoveryNotice", 0, -160, 900, 70, "Back on the road at the last checkpoint (-1 life)",
              oid="recovery_notice", anchor=(0.5, 1), size=40),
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
        panel("Complete_Panel", "complete", [
            label("Title", 0, 190, 700, 80, "Level Complete", size=56),
            label("PointsLabel", 0, 60, 600, 70, "0", oid="points"),
            label("TotalPointsLabel", 0, -40, 600, 70, "0", oid="total_points"),
            button("Home", -260, -170, 220, 100, "Home", [call("gpm", "GP_Buttons_Fun", text="Home")]),
            button("Restart", 0, -170, 220, 100, "Restart", [call("gpm", "GP_Buttons_Fun", text="Restart")]),
            button("Next", 260, -170, 220, 100, "Next", [call("gpm", "GP_Buttons_Fun", text="Next")], oid="next"),
        ]),
        panel("Failed_Panel", "failed", [
            label("Title", 0, 190, 700, 80, "Level Failed", size=56),
            label("Reason", 0, 30, 720, 150, "", oid="fail_reason", size=36),
            button("Home", -200, -170, 240, 100, "Home", [call("gpm", "GP_Buttons_Fun", text="Home")]),
            button("Restart", 200, -170, 240, 100, "Restart", [call("gpm", "GP_Buttons_Fun", text="Restart")]),
        ]),
        panel("Pause_Panel", "pause", [
            label("Title", 0, 190, 700, 80, "Paused", size=56),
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
            children=[label("Label", 0, 0, 140, 140, "Hand-brake", size=22)]),
        obj("Steering", comps=[rect(240, 160, 360, 220, (0, 0)), comp("Image", {"sprite": "steering"})]),
        obj("Pedals", comps=[rect(-90, 120, 140, 140, (1, 0)), comp("Image", {"sprite": "pedal"})]),
    ])
    objects = [
        obj("Materials", comps=materials),
        obj("Sky", comps=[comp("SkyTimeOfDay", {"timeOfDay": 13}, cid="sky")]),
        world.ground_object(),
        obj("RovoCamera", oid="rovo_camera", comps=[comp("OrbitCamera", {"distance": 14, "height": 7,
                                                                         "minOrbitY": -10, "maxOrbitY": 60,
                                                                         "orbitY": 0, "followRate": 4,
                                                                         "reverseSpeed": 1.5,
                                                                         "trailerDistance": 22,
                                                                         "trailerHeight": 10})],
            children=[obj("MainCamera", tag="MainCamera", comps=[comp("Camera", {"fieldOfView": 60})])]),
        obj("Game_Manager", comps=[
            comp("Game_Manager", {
                "rovo_camera": ref("rovo_camera"), "Rovo_convas": ref("rovo_convas"),
                "Levels": [ref(f"L{n:02d}") for n in range(20)],
                "Vehicles": [ref(f"V{i}") for i in range(len(vehicles))],
                "Starting_point": [ref(f"L{n:02d}/start") for n in range(20)],
                "cut_scene_lvl1": ref("L00/cutscene"), "cut_scene_lvl2": ref("L01/cutscene"),
                "cut_scene_lvl2_woods": ref("L01/woodscut"), "cut_scene_lvl3": ref("L02/cutscene"),
                "cut_scene_lvl4": ref("L03/cutscene"), "cut_scene_lvl5": ref("L04/cutscene"),
                "cut_scene_lvl6": ref("L05/cutscene"),
                "Fual_Image": ref("fuel"),
                "ParkingEndiTimeLine": [ref(f"L{n:02d}/end") if d.get("endSequence", True) else None
                                        for n, d in enumerate(design)],
                "hitEfect": ref("hit_effect"), "lifeText": ref("lives"), "NIMBO_TIMEOBJ": ref("sky")}, cid="gm"),
            comp("Checkpoint_Manager", {"CheckPoint_Parent": [ref(f"L{n:02d}/checkpoints") for n in range(20)]},
                 cid="ckmgr"),
            # A truck left on its side, its roof or under the level goes back on the road.
            comp("VehicleRecovery", {"notice": ref("recovery_notice")}),
        ]),
        obj("GP_Manager", comps=[comp("GP_Manager", {
            "Complete_Panel": ref("complete"), "Failed_Panel": ref("failed"), "Pause_Panel": ref("pause"),
            "Cntrl_btn_AD": ref("cntrl_btn_ad"), "Cntrl_Btn": ref("cntrl_btn"),
            "Hornbtn": ref("horn1"), "Hornbtn2": ref("horn2"), "Hornbtn3": ref("horn3"),
            "Hornbtn1AD": ref("horn1ad"), "Hornbtn2AD": ref("horn2ad"), "Hornbtn3AD": ref("horn3ad"),
            "Nxt_Btn": ref("next"), "LoadingADS": ref("loading_ads"),
            "Total_Points": [d["points"] for d in design],
            "points_text": ref("points"), "Total_Points_text": ref("total_points"),
            "Failed_Reason_Text": ref("fail_reason")}, cid="gpm")]),
        obj("Templates", active=False, children=[
            obj("HitEffect", oid="hit_effect", comps=[mesh("sphere", [1.5, 1.5, 1.5], "effect"),
                                                      comp("RotateGameObject", {"rotateY": True, "rotateSpeed": 12}),
                                                      comp("TimedSelfDestroy", {"lifetime": 1.5})])]),
        obj("Levels", children=levels),
        obj("Vehicles", children=vehicles),
        hud,
        controls,
    ]
    return {"scene": "Game_Play", "objects": objects}



if __name__ == "__main__":
    design = world.write_world()
    write("scenes/game_play.json", gameplay_scene(design))
