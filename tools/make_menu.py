#!/usr/bin/env python3
"""Writes the menu scene (build index 1): the profile steps, the main panel, the vehicle browser,
the modes with their level buttons, settings, the exit prompt, the loading overlays and the alert
dialog, with every button bound.

Menu panels, by index in Main_Menu.MainMenuPanels:
  0 privacy policy   1 data permission   2 player name   3 avatar   4 company name
  5 company logo     6 country flag      7 summary       8 main     9 vehicle browser
  10 modes           11 first mode's levels (0-9)        12 second mode's levels (10-19)
Settings, the exit prompt, the not-enough-points notice and the loading overlays sit above the
panels and are shown and hidden on their own; the ad loading overlay carries the ads layer's
ADS_ADP_REC trigger.

Run from anywhere: python3 tools/make_menu.py
"""
import functools

import scene_json
from scene_json import RIGHT_W, RIGHT_X, call, comp, image, instance, label, obj, panel, rect, ref, trucks, write
import world

# The gameplay scene's vehicles, from the same design file: same object names (they form the
# ownership keys), same prices, same models.
VEHICLES = [(t["name"], t["price"], t["engine"]["maxEngineTorque"], t["engine"]["maxSpeed"], t["mass"])
            for t in trucks()]
FLAGS = ["us", "gb", "de", "fr", "in", "pk", "br", "tr"]
AVATARS = 6
LOGOS = 6

PRIVACY_URL = "https://truckgame.example/privacy-policy"
MORE_GAMES_URL = "https://truckgame.example/more-games"

P_PRIVACY, P_DATA, P_NAME, P_AVATAR, P_COMPANY_NAME, P_LOGO, P_FLAG, P_SUMMARY, P_MAIN = range(9)
P_GARAGE, P_MODES, P_MODE1, P_MODE2 = 9, 10, 11, 12

# The interface keeps to what the banners leave (scene_json: the right column RIGHT_X, RIGHT_W) and a
# strip of buttons above the bottom banner.
STRIP_Y = -290  # the button strip: y from -390 to -150, the whole width

# Every menu button clicks through the effects source, so the effects volume is heard here too.
button = functools.partial(scene_json.button, click="click")


def show(target, on):
    """A binding that shows or hides an object."""
    return {"target": ref(target), "type": "GameObject", "method": "SetActive", "bool": on}


def menu_button(name):
    return call("menu", "Main_Menu_Buttons", text=name)


def panel_switch(index):
    return call("menu", "ActivateMainMenuPanelsFun", int=index)


def loading_label(text):
    """White on the dark loading overlays."""
    return obj("Text", comps=[rect(RIGHT_X, 0, 800, 100),
                              comp("Text", {"text": text, "fontSize": 48, "alignment": "MiddleCenter",
                                            "color": "#FFFFFFFF"})])


def one_press():
    """Each of a panel's buttons makes a choice (a panel, a scene, a purchase, an ad): the first
    press in a frame decides and the panel's other presses in that frame do nothing."""
    return comp("OnePressPerFrame")


def page(name, oid, title, children, extra=None, see_through=False):
    """One of the menu's full-screen panels; a see-through one lets the garage behind the menu show."""
    kids = [label("Title", RIGHT_X, 330, RIGHT_W, 100, title, size=60)] + children
    background = {"sprite": "menu_background"}
    if see_through:
        background["color"] = "#FFFFFF00"
    return obj(name, oid=oid, active=False, children=kids,
               comps=[rect(0, 0, 1920, 1080), comp("Image", background), one_press()] + (extra or []))


def text_input(name, oid, placeholder, limit):
    """A box the player types into; the typed text is the label's text, the hint shows while it is empty."""
    field = comp("InputField", {"textComponent": ref(oid), "placeholder": ref(oid + "_placeholder"),
                                "characterLimit": limit})
    return obj(name, comps=[rect(RIGHT_X, 60, 800, 110), comp("Image", {"sprite": "input_field"}), field],
               children=[label("Placeholder", 0, 0, 760, 100, placeholder, oid=oid + "_placeholder", size=30),
                         label("Text", 0, 0, 760, 100, "", oid=oid, size=40)])


def choice_grid(prefix, sprites, select_op, marker_prefix, columns, size=200, step=240):
    """Buttons for one choice group in the right column; each has a 'Selected' marker child, which
    the wizard shows."""
    items, markers = [], []
    for i, sprite in enumerate(sprites):
        col, row = i % columns, i // columns
        x = RIGHT_X + (col - (columns - 1) / 2) * step
        y = 140 - row * step
        mid = f"{marker_prefix}{i}"
        markers.append(ref(mid))
        # A pick is no choice of the panel's: a pick and Next tapped in one frame both count.
        items.append(button(f"{prefix}_{i}", x, y, size, size, None, [call("profile", select_op, int=i)],
                            sprite=sprite, children=[image("Selected", 0, 0, size + 20, size + 20, "selected_frame",
                                                           oid=mid)], extra=[comp("PressesFreely")]))
    return items, markers


def control_sound():
    """Puts the stored volumes on the menu's sources when the panel is first shown (after the sound
    settings stored their defaults on a first run)."""
    return comp("Control_Sound", {"BAckground_Audio": [ref("music")], "Sound_Effect_Audio": [ref("click")]})


def profile_panels():
    avatars, avatar_markers = choice_grid("Avatar", [f"avatar_{i + 1}" for i in range(AVATARS)], "PlayerSelect",
                                          "avatar_mark_", 3)
    logos, logo_markers = choice_grid("Logo", [f"logo_{i + 1}" for i in range(LOGOS)], "CompanySelect",
                                      "logo_mark_", 3)
    flags, flag_markers = choice_grid("Flag", [f"flag_{c}" for c in FLAGS], "CountrySelect", "flag_mark_", 4,
                                      size=180, step=210)
    next_btn = lambda op: button("Next", 700, STRIP_Y, 320, 110, "Next", [call("profile", op)])
    back_btn = lambda op: button("Back", -700, STRIP_Y, 320, 110, "Back", [call("profile", op)])
    panels = [
        page("PrivacyPolicy", "p0", "Privacy Policy", [
            label("Welcome", RIGHT_X, 220, RIGHT_W, 70, "Welcome, driver!", size=44, extra=[comp("AutoTypeText")]),
            label("Body", RIGHT_X, 20, 800, 300,
                  "We keep your progress on this device. Ads and analytics help us keep the game free. "
                  "Read how we handle your data before you go on.", size=32, align="UpperLeft"),
            button("PrivacyPolicyLink", -650, STRIP_Y, 420, 100, "Read the policy", [call("menu", "OpenUrl",
                                                                                          text=PRIVACY_URL)]),
            button("Accept", 650, STRIP_Y, 420, 100, "Accept", [call("profile", "AcceptedPrivacy")]),
        ], extra=[control_sound()]),
        page("DataPermission", "p1", "Your Data", [
            label("Body", RIGHT_X, 20, 800, 300,
                  "Allow the game to use your data for personalised ads and to improve the game?",
                  size=32, align="UpperLeft"),
            button("Accept", 650, STRIP_Y, 420, 100, "Allow", [call("profile", "AcceptedData")]),
        ]),
        page("PlayerName", "p2", "Your Name", [text_input("NameInput", "player_name", "Type your name", 20),
                                                 next_btn("AcceptedPlayerName")]),
        page("Avatar", "p3", "Choose Your Avatar", avatars + [next_btn("AcceptedAvatar")]),
        page("CompanyName", "p4", "Your Company", [text_input("CompanyInput", "company_name",
                                                               "Type a company name", 24),
                                                    back_btn("Back_Avatar"), next_btn("AcceptedCompanyName")]),
        page("CompanyLogo", "p5", "Choose a Company Logo", logos + [next_btn("AcceptedCompany")]),
        page("Flag", "p6", "Choose Your Country", flags + [back_btn("Back_flag"), next_btn("acceptedflag")]),
        page("Summary", "p7", "Your Profile", [
            image("Country", RIGHT_X - 280, 60, 240, 160, "flag_us", oid="sum_country"),
            image("Avatar", RIGHT_X, 60, 240, 240, "avatar_1", oid="sum_player"),
            image("Company", RIGHT_X + 280, 60, 240, 240, "logo_1", oid="sum_company"),
            back_btn("Back_Company"),
            button("Save", 700, STRIP_Y, 320, 110, "Save", [call("profile", "SaveProfile")]),
        ]),
    ]
    return panels, flag_markers, avatar_markers, logo_markers


# The card's names shrink to show whole, never below this (the smallest size still read at arm's length).
CARD_MIN_TEXT = 18


def main_panel():
    return page("MainPanel", "p8", "Truck Driver", [
        obj("Profile", comps=[rect(RIGHT_X, 140, 560, 240), comp("Image", {"sprite": "profile_card"})], children=[
            image("Avatar", -190, 25, 140, 140, "avatar_1", oid="main_avatar"),
            image("Country", -190, -85, 100, 60, "flag_us", oid="main_country"),
            image("Company", 190, -70, 90, 90, "logo_1", oid="main_company"),
            label("PlayerName", 70, 70, 320, 60, "Driver", oid="main_name", size=34,
                  min_size=CARD_MIN_TEXT),
            label("CompanyName", 40, 10, 260, 50, "Company", oid="main_company_name", size=28,
                  min_size=CARD_MIN_TEXT),
        ]),
        button("Play", RIGHT_X, -90, 480, 130, "PLAY", [menu_button("PLAY"), panel_switch(P_GARAGE)]),
        button("Settings", -705, STRIP_Y, 300, 110, "Settings", [show("settings", True),
                                                                   call("menu", "SHOWPANELWITHOUTINTER")]),
        button("Privacy", -235, STRIP_Y, 300, 110, "Privacy", [call("menu", "OpenUrl", text=PRIVACY_URL)]),
        button("MoreGames", 235, STRIP_Y, 300, 110, "More Games", [call("menu", "Links", text=MORE_GAMES_URL)]),
        button("Exit", 705, STRIP_Y, 300, 110, "Exit", [menu_button("EXIT"), show("exit_prompt", True)]),
    ], extra=[control_sound()])


def garage_panel():
    vehicles, details = [], []
    for i, (name, price, torque, speed, mass) in enumerate(VEHICLES):
        # The browser shows the chosen truck itself, turning slowly on the garage's turntable where
        # its picture would be; the picture stays in the data but is see-through.
        model = obj("Model", pos=(0, 0.3, 0), comps=[comp("RotateGameObject", {"rotateSpeed": 0.3, "rotateY": True})],
                    children=[instance(f"prefabs/trucks/{name.lower()}_display.json")])
        vehicles.append(obj(name, oid=f"veh{i}", active=(i == 0), children=[model],
                            comps=[rect(370, 90, 520, 330),
                                   comp("Image", {"sprite": f"vehicle_{name.lower()}", "color": "#FFFFFF00"}),
                                   comp("VehicleProperty", {"Price": price})]))
        details.append(obj(f"{name}_Spec", oid=f"details{i}", active=(i == 0), comps=[rect(805, 90, 250, 330)],
                           children=[
                               label("Name", 0, 110, 250, 70, name, size=40),
                               label("Torque", 0, 20, 250, 60, f"Torque {torque}", size=28),
                               label("Speed", 0, -60, 250, 60, f"Top speed {speed}", size=28),
                               label("Mass", 0, -140, 250, 60, f"Mass {mass} kg", size=28),
                           ]))
    return page("Garage", "p9", "Choose Your Truck", [
        obj("Vehicles", children=vehicles),
        obj("VehicleDetails", children=details),
        label("TotalPoints", 750, 470, 360, 60, "0", oid="total_points", size=40),
        label("Price", 370, -150, 200, 70, "0", oid="price", size=40),
        label("Owned", 370, -150, 200, 70, "OWNED", oid="owned", size=40, active=False),
        button("Previous", 170, -150, 120, 100, "<", [call("menu", "Vehicle_Selection", int=-1)]),
        button("Next", 570, -150, 120, 100, ">", [call("menu", "Vehicle_Selection", int=1)]),
        button("Buy", 330, STRIP_Y, 320, 110, "Buy", [call("menu", "BuyFun")], oid="buy"),
        button("BuyAd", 730, STRIP_Y, 360, 110, "Unlock (ad)", [call("menu", "Rewaded_Show_Vehicles")],
               oid="buy_ad", extra=[comp("RewardReadyCheck")]),
        button("Select", 330, STRIP_Y, 320, 110, "Select", [call("menu", "SelectFun"), menu_button("SELECT"),
                                                            panel_switch(P_MODES)], oid="select", active=False),
        button("Back", -720, STRIP_Y, 300, 110, "Back", [menu_button("BACK"), panel_switch(P_MAIN)]),
    ], see_through=True)


GARAGE_COLOURS = [("garage_concrete", "#8A8D91"), ("garage_wall", "#C9CCD1"), ("turntable_metal", "#6C7A89"),
                  ("garage_stripes", "#E5B80B")]
GARAGE_SURFACES = {"garage_concrete": "gravel", "turntable_metal": "metal", "garage_stripes": "stripes"}


def garage_materials():
    return [world.material(n, c, GARAGE_SURFACES.get(n)) for n, c in GARAGE_COLOURS]


def material_catalogue():
    """Every material scene data may name, with its look: the game reads it before any scene, and a
    scene naming a material not in it does not load."""
    return {"materials": [m["fields"] for m in garage_materials() + world.materials()]}


def garage():
    """The 3D room behind the menu: a turntable the chosen truck turns on, seen by the menu's camera."""
    def part(name, pos, mesh, size, material, rot=None):
        return obj(name, pos=pos, rot=rot, comps=[comp("MeshRenderer", {"mesh": mesh, "size": size,
                                                                        "sharedMaterial": material})])
    # The world's materials too: the trucks on the turntable are the levels' models.
    materials = garage_materials() + world.materials()
    props = [part("Floor", (0, -0.1, 0), "box", [60, 0.2, 60], "garage_concrete"),
             part("BackWall", (0, 4, -14), "box", [60, 8, 0.5], "garage_wall"),
             part("LeftWall", (-16, 4, 0), "box", [0.5, 8, 40], "garage_wall"),
             part("RightWall", (16, 4, 0), "box", [0.5, 8, 40], "garage_wall"),
             part("Stripe", (0, 0.6, -13.7), "box", [60, 1.2, 0.1], "garage_stripes"),
             part("Turntable", (0, 0.15, 0), "cylinder", [7.2, 0.3, 7.2], "turntable_metal"),
             part("TurntableEdge", (0, 0.1, 0), "cylinder", [7.8, 0.2, 7.8], "garage_stripes")]
    for k, (x, z) in enumerate([(12, -4), (13.2, -2.6), (11.6, -2.2)]):
        props.append(part(f"Barrel_{k}", (x, 0.6, z), "cylinder", [1.2, 1.2, 1.2], "barrel"))
    for k in range(3):
        props.append(part(f"Tyre_{k}", (8, 0.3 + k * 0.6, -10), "cylinder", [1.6, 0.55, 1.6], "tyre"))
    props += [part("Crate_0", (11, 0.8, -8), "box", [1.6, 1.6, 1.6], "crate"),
              part("Crate_1", (11.4, 2.4, -8.2), "box", [1.6, 1.6, 1.6], "crate", rot=(0, 20, 0)),
              part("Cone_0", (5, 0.5, 4), "cone", [0.8, 1, 0.8], "cone"),
              part("Cone_1", (6.5, 0.5, 3), "cone", [0.8, 1, 0.8], "cone")]
    # Looking down on the turntable from the front, the truck where the browser's picture would be
    # (the right column, above its arrows).
    camera = obj("MainCamera", tag="MainCamera", pos=(0, 4.5, 17), rot=(14.5, 164, 0),
                 comps=[comp("Camera", {"fieldOfView": 45})])
    sky = obj("Sky", comps=[comp("SkyTimeOfDay", {"timeOfDay": 10.5})])
    return obj("Garage", comps=materials, children=[camera, sky] + props)


def modes_panel():
    return page("Modes", "p10", "Choose a Mode", [
        button("Mode1", RIGHT_X - 215, 40, 400, 260, "Deliveries", [menu_button("MODE1"), panel_switch(P_MODE1)],
               sprite="mode_1"),
        button("Mode2", RIGHT_X + 215, 40, 400, 260, "Heavy Haul", [menu_button("MODE2"), panel_switch(P_MODE2)],
               sprite="mode_2"),
        button("Back", -720, STRIP_Y, 300, 110, "Back", [menu_button("BACK"), panel_switch(P_GARAGE)]),
    ])


def level_panel(name, oid, title, first, back_to):
    buttons = []
    for j in range(10):
        n = first + j
        col, row = j % 5, j // 5
        buttons.append(button(f"Level_{j + 1}", RIGHT_X + (col - 2) * 165, 130 - row * 190, 140, 140, str(j + 1),
                              [call("menu", "LevelSelect", int=n)], oid=f"lvl{n}", interactable=False,
                              sprite="level_locked", children=[
                                  obj("RewardLock", comps=[rect(0, 0, 140, 140), comp("Image", {"sprite": "ad_lock"}),
                                                           comp("Button"),
                                                           comp("Reward_Button_Lvls", {"Btn_Num": n}),
                                                           comp("RewardReadyCheck")])]))
    return page(name, oid, title, buttons + [
        button("Back", -720, STRIP_Y, 300, 110, "Back", [menu_button("BACK"), panel_switch(back_to)])])


def modal_veil():
    """An invisible full-screen first child of a prompt in the right column: a tap beside the
    prompt lands on it and does nothing, so the prompt's own buttons are the only choice."""
    return obj("Veil", comps=[rect(-RIGHT_X, 0, 1920, 1080), comp("Image", {"sprite": "dim", "color": "#00000000"})])


def overlays():
    ads_comps = [rect(0, 0, 1920, 1080), comp("Image", {"sprite": "loading", "color": "#000000C0"}),
                 comp("ADS_ADP_REC", cid="ads_trigger")]
    # Each slider's name sits above it.
    slider = lambda name, y, oid: obj(name, comps=[rect(0, y, 640, 60), comp("Slider", {
        "value": 1, "onValueChanged": [call("sound", "Update_Sound")]}, cid=oid)], children=[
        label("Label", 0, 65, 640, 50, name, size=34)])
    return [
        panel("Settings", "settings", height=700, extra=[one_press()], children=[
                label("Title", 0, 270, 760, 90, "Settings", size=56),
                slider("Music", 90, "music_slider"),
                slider("Effects", -80, "effects_slider"),
                # How the pictures are drawn: each press moves to the next choice, saved for good.
                obj("Graphics", children=[label("Label", 0, 0, 520, 80, "Graphics: Auto", size=30, cid="graphics_label")],
                    comps=[rect(0, -170, 520, 80), comp("Image", {"sprite": "button"}),
                           comp("Button", {"onClick": [call("click", "Play"), call("graphics", "Next_Graphics")]}),
                           comp("Graphics_Settings", {"Label": ref("graphics_label")}, cid="graphics")]),
                button("Close", 0, -270, 300, 110, "Close", [show("settings", False), call("menu", "SHOWPANEL")]),
            ]),
        panel("ExitPrompt", "exit_prompt", extra=[one_press()], children=[
                modal_veil(),
                label("Question", 0, 120, 760, 120, "Leave the game?", size=48),
                button("Yes", -200, -150, 300, 110, "Yes", [menu_button("Yes")]),
                button("No", 200, -150, 300, 110, "No", [menu_button("NO"), show("exit_prompt", False)]),
            ]),
        panel("NotEnoughPoints", "not_enough", height=500, extra=[one_press()], children=[
                label("Message", 0, 80, 760, 160, "Not enough points. Finish more levels!", size=40),
                button("Okay", 0, -150, 300, 110, "OK", [show("not_enough", False)]),
            ]),
        obj("LevelLoading", oid="level_loading", active=False,
            comps=[rect(0, 0, 1920, 1080), comp("Image", {"sprite": "loading_screen"})],
            children=[loading_label("Loading level...")]),
        obj("AdsLoading", oid="ads_loading", active=False, comps=ads_comps,
            children=[loading_label("Loading ad...")]),
        obj("LoadingPanel", oid="loading", active=False,
            comps=[rect(0, 0, 1920, 1080), comp("Image", {"sprite": "loading", "color": "#000000C0"})],
            children=[loading_label("Loading...")]),
        obj("AlertDialog", comps=[rect(0, 0, 1920, 1080), comp("AlertMessage", {
            "alertPanel": ref("alert_panel"), "titleText": ref("alert_title"), "messageText": ref("alert_message"),
            "dialogueBoxRect": ref("alert_box"), "canvasRect": ref("canvas"),
            # The message box keeps to the right column: 44 % of the canvas width.
            "paddingPercentageHorizontal": 56,
            "yesButton": ref("alert_yes"), "noButton": ref("alert_no"), "okayButton": ref("alert_okay")})],
            children=[obj("AlertPanel", oid="alert_panel", active=False,
                          comps=[rect(0, 0, 1920, 1080), comp("Image", {"sprite": "dim", "color": "#00000080"}), one_press()],
                          children=[
                              obj("TitleRow", comps=[rect(RIGHT_X, 220, RIGHT_W, 90)],
                                  children=[label("Title", 0, 0, RIGHT_W, 90, "", oid="alert_title", size=48)]),
                              obj("DialogueBox", oid="alert_box",
                                  comps=[rect(RIGHT_X, 20, RIGHT_W, 200), comp("Image", {"sprite": "panel"})],
                                  children=[obj("Message", oid="alert_message",
                                                comps=[rect(0, 0, 0, 0, stretch=True),
                                                       comp("Text", {"text": "", "fontSize": 36,
                                                                     "alignment": "MiddleCenter"})])]),
                              button("Yes", RIGHT_X - 200, -230, 280, 100, "Yes", [], oid="alert_yes"),
                              button("No", RIGHT_X + 200, -230, 280, 100, "No", [], oid="alert_no"),
                              button("Okay", RIGHT_X, -230, 280, 100, "OK", [], oid="alert_okay"),
                          ])]),
    ]


def menu_scene():
    profile, flag_markers, avatar_markers, logo_markers = profile_panels()
    panels = profile + [main_panel(), garage_panel(), modes_panel(),
                        level_panel("Mode1Levels", "p11", "Deliveries", 0, P_MODES),
                        level_panel("Mode2Levels", "p12", "Heavy Haul", 10, P_MODES)]
    canvas = obj("Canvas", comps=[comp("Canvas", {"referenceWidth": 1920, "referenceHeight": 1080}),
                                  comp("RectTransform", cid="canvas")],
                 children=[obj("Panels", comps=[rect(0, 0, 0, 0, stretch=True)], children=panels)] +
                 overlays())
    audio = obj("Audio", comps=[comp("AudioManager_BG", {
        "Bg_Slider": ref("music_slider"), "Sound_Effect_Slider": ref("effects_slider"),
        "BAckground_Audio": [ref("music")], "Sound_Effect_Audio": [ref("click")]}, cid="sound")], children=[
        obj("MenuMusic", comps=[comp("AudioSource", {"clip": "menu_music", "loop": True, "playOnAwake": True},
                                     cid="music")]),
        obj("ButtonClick", comps=[comp("AudioSource", {"clip": "button_click"}, cid="click")]),
    ])
    manager = obj("MainMenu", comps=[
        comp("Main_Menu", {
            "Is_Level_locked": True, "Is_Vehilces_Locked": True,
            "LoadingPanel": ref("loading"),
            "MainMenuPanels": [ref(f"p{i}") for i in range(13)],
            "Vehicles": [ref(f"veh{i}") for i in range(len(VEHICLES))],
            "Vehicle_Spec": [ref(f"details{i}") for i in range(len(VEHICLES))],
            "levelbuttons": [ref(f"lvl{n}") for n in range(20)],
            "Selected_Car_No_Int": 0,
            "Not_Enough_Cashh_Panel": ref("not_enough"), "Loading_Panel": ref("level_loading"),
            "Ads_Loading_Panel": ref("ads_loading"), "Buy_Btn_AD": ref("buy_ad"),
            "Total_Points_Text": ref("total_points"), "Cars_Points_Text": ref("price"), "OWNED_Text": ref("owned"),
            "buy_btn": ref("buy"), "select_btn": ref("select"),
            "lvls_sprite": [f"level_new_{j + 1}" for j in range(10)],
            "CountryMain": ref("main_country"), "AvatarMain": ref("main_avatar"), "CompanyMain": ref("main_company"),
            "NameOfPlayer": ref("main_name"), "NameOfCompany": ref("main_company_name")}, cid="menu"),
        comp("Player_Profile_Selection", {
            "CountryFlag": flag_markers, "PlayerAvatar": avatar_markers, "CompanyLogo": logo_markers,
            "PlayerName": ref("player_name"), "ComplanyName": ref("company_name"),
            "country": ref("sum_country"), "player": ref("sum_player"), "company": ref("sum_company")},
             cid="profile"),
    ])
    # The sound settings come first: on a first run they store the default volumes before the menu
    # entry opens a panel whose Control_Sound reads them.
    return {"scene": "Menu", "objects": [audio, manager, garage(), canvas]}



if __name__ == "__main__":
    write("scenes/menu.json", menu_scene())
    write("materials.json", material_catalogue())
