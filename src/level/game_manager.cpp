/*
 * Sets up one play session from the stored level and vehicle numbers, then keeps the fuel gauge
 * and gear requests going while it runs. Awake reads the numbers, and Start checks them against
 * the scene's arrays, places and activates one truck and one level, and applies the level's
 * special rule. Update and the later lookups index by the numbers Start settled on, so a change to
 * the fallback order there reaches all of them. The corrected numbers stay in the fields; the
 * stored preferences are not rewritten here.
 */
#include "level/game_manager.h"

#include "core/keys.h"
#include "level/vehicle_feedback.h"
#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/prefs/prefs_store.h"
#include "platform/vehicle/orbit_camera.h"
#include "platform/vehicle/vehicle_controller.h"

using namespace eng;

// Filled by the first Start that finds it empty, not in Awake, so code that runs before that Start
// cannot count on it.
Ref<Game_Manager> Game_Manager::_Instance;

// Each string is given apart from its member pointer, so renaming a C++ member alone leaves the
// registered name as it was.
void Game_Manager::Describe(TypeBuilder<Game_Manager>& t) {
    t.classField("_Instance", &Game_Manager::_Instance);
    t.field("Vehicle_Selected", &Game_Manager::Vehicle_Selected)
        .field("rovo_camera", &Game_Manager::rovo_camera)
        .field("Rovo_convas", &Game_Manager::Rovo_convas)
        .field("Levels", &Game_Manager::Levels)
        .field("Vehicles", &Game_Manager::Vehicles)
        .field("Starting_point", &Game_Manager::Starting_point)
        .field("Vehicle_Number", &Game_Manager::Vehicle_Number)
        .field("Level_Number", &Game_Manager::Level_Number)
        .field("cut_scene_lvl1", &Game_Manager::cut_scene_lvl1)
        .field("cut_scene_lvl2", &Game_Manager::cut_scene_lvl2)
        .field("cut_scene_lvl2_woods", &Game_Manager::cut_scene_lvl2_woods)
        .field("cut_scene_lvl3", &Game_Manager::cut_scene_lvl3)
        .field("cut_scene_lvl4", &Game_Manager::cut_scene_lvl4)
        .field("cut_scene_lvl5", &Game_Manager::cut_scene_lvl5)
        .field("cut_scene_lvl6", &Game_Manager::cut_scene_lvl6)
        .field("Fual_Image", &Game_Manager::Fual_Image)
        .field("ParkingEndiTimeLine", &Game_Manager::ParkingEndiTimeLine)
        .field("hitEfect", &Game_Manager::hitEfect)
        .field("lifeText", &Game_Manager::lifeText)
        .field("NIMBO_TIMEOBJ", &Game_Manager::NIMBO_TIMEOBJ)
        .op("Gear_R", &Game_Manager::Gear_R)
        .op("Gear_D", &Game_Manager::Gear_D)
        .op("Ful_Consuption", &Game_Manager::Ful_Consuption);
}

// Valid levels run from 0 to kLevelCount - 1; a stored -1 or kLevelCount plays as level 0.
int PlayedLevelNumber() {
    const int stored = PlayerPrefs::GetInt(keys::kLevel);
    return stored >= 0 && stored < kLevelCount ? stored : 0;
}

void Game_Manager::Awake() {
    Vehicle_Number = PlayerPrefs::GetInt(keys::kVehicleNo);
    // The raw value is read as well, so that the log can show what was stored when
    // PlayedLevelNumber replaces it.
    const int stored = PlayerPrefs::GetInt(keys::kLevel);
    Level_Number = PlayedLevelNumber();
    Log::Get().Error("Game_Manager: level " + std::to_string(stored));
    if (Level_Number != stored)
        Log::Get().Error("Game_Manager: the game has no level " + std::to_string(stored) +
                         "; playing level " + std::to_string(Level_Number));
}

namespace {
// A stored number the scene has no entry for would index past the arrays; play the first one.
int CheckedIndex(int value, size_t count, const char* what) {
    // The sign test comes first because a negative int cast to size_t would become a huge number.
    if (value >= 0 && static_cast<size_t>(value) < count) return value;
    Log::Get().Error(std::string("Game_Manager: no ") + what + " " + std::to_string(value) +
                     " in the scene (" + std::to_string(count) + " entries); using 0");
    return 0;
}

// A truck whose ownership key says it is not owned is never played, however the stored number
// came to name it: the first truck, which every player owns, goes instead. A key the menu never
// wrote (no menu ran) does not say "not owned".
int OwnedIndex(int index, const std::vector<Ref<GameObject>>& vehicles) {
    // Indexes without a check, so the number must have been through CheckedIndex first.
    const Ref<GameObject>& v = vehicles[static_cast<size_t>(index)];
    if (index == 0 || !v) return index;
    const std::string key = keys::VehicleUnlockKey(v->name());
    if (!PlayerPrefs::HasKey(key) || PlayerPrefs::GetInt(key) != 0) return index;
    Log::Get().Error("Game_Manager: the player does not own vehicle " + std::to_string(index) + " (" +
                     v->name() + "); playing vehicle 0");
    return 0;
}
}  // namespace

void Game_Manager::Start() {
    Time::setTimeScale(1);
    if (!_Instance) _Instance = this;

    for (auto& l : Levels)
        if (l) l->SetActive(false);
    for (auto& v : Vehicles)
        if (v) v->SetActive(false);

    // Both fallbacks end at index 0, which needs at least one entry in each of these arrays.
    if (Vehicles.empty() || Levels.empty()) {
        Log::Get().Error("Game_Manager: the scene has no vehicles or no levels");
        return;
    }
    Vehicle_Number = CheckedIndex(Vehicle_Number, Vehicles.size(), "vehicle");
    Vehicle_Number = OwnedIndex(Vehicle_Number, Vehicles);
    // The level number indexes both arrays, so the shorter one sets the limit: with 12 levels and
    // 10 start points, level 11 falls back to 0.
    Level_Number = CheckedIndex(Level_Number, std::min(Levels.size(), Starting_point.size()), "level");

    Vehicle_Selected = Vehicles[static_cast<size_t>(Vehicle_Number)];
    GameObject* vehicle = Vehicle_Selected.get();
    GameObject* start = Starting_point[static_cast<size_t>(Level_Number)].get();
    Log::Get().Error("Game_Manager: level " + std::to_string(Level_Number));
    Log::Get().Error("Game_Manager: vehicle " +
                     (vehicle ? vehicle->transform().ToString() : std::string("none")));
    Log::Get().Error("Game_Manager: start point " +
                     (start ? start->transform().ToString() : std::string("none")));
    if (!vehicle) return;
    // The truck is moved while still inactive from the loop above; without a start point it keeps
    // the pose it has in the scene.
    if (start) {
        vehicle->transform().SetLocalPosition(start->transform().position());
        vehicle->transform().SetLocalRotation(start->transform().rotation());
    }
    vehicle->SetActive(true);
    if (auto& level = Levels[static_cast<size_t>(Level_Number)]) level->SetActive(true);
    ApplyLevelRule(*vehicle);
}

// Level numbers count from 0, and the box collider ends up enabled only from level 10 on.
// Components the truck lacks are skipped.
void Game_Manager::ApplyLevelRule(GameObject& vehicle) {
    auto* box = vehicle.GetComponent<BoxCollider>();
    if (Level_Number == 3) {
        if (NIMBO_TIMEOBJ) NIMBO_TIMEOBJ->timeOfDay = 4.3f;
        if (box) box->SetEnabled(false);
    } else if (Level_Number >= 10) {
        if (auto* cam = vehicle.GetComponent<camera_angle>()) cam->SetEnabled(false);
        if (auto* fx = vehicle.GetComponent<CollisionEffects>()) fx->SetEnabled(true);
        if (rovo_camera) {
            if (auto* orbit = rovo_camera->GetComponent<OrbitCamera>()) {
                // Equal limits leave the vertical orbit no range to move in.
                orbit->minOrbitY = 0;
                orbit->maxOrbitY = 0;
                orbit->distance = 16;
                orbit->height = 18;
            }
        }
        if (box) box->SetEnabled(true);
        if (auto* controller = vehicle.GetComponent<VehicleController>()) controller->maxEngineTorque = 400;
        // Adds to the present scale, so 1 becomes 1.1 and a second call would make it 1.2; call
        // this once per truck.
        vehicle.transform().SetLocalScale(vehicle.transform().localScale() + Vector3(0.1f, 0.1f, 0.1f));
    } else {
        if (box) box->SetEnabled(false);
    }
}

void Game_Manager::Update() {
    // Start can return early with Vehicle_Number still unchecked, so the range is tested again on
    // every frame.
    if (Vehicle_Number < 0 || static_cast<size_t>(Vehicle_Number) >= Vehicles.size()) return;
    GameObject* vehicle = Vehicles[static_cast<size_t>(Vehicle_Number)].get();
    if (!vehicle || !Fual_Image) return;
    auto* controller = vehicle->GetComponent<VehicleController>();
    if (!controller) return;
    // A tank of 60 fills the gauge and 30 gives 0.5. The engine stop reads the gauge back, so
    // without an image an empty tank does not stop the engine here.
    Fual_Image->SetFillAmount(controller->fuelTank / 60.0f);
    if (Fual_Image->fillAmount() == 0.0f) controller->engineRunning = false;
}

// Acts on the controller that Player() returns, not on Vehicle_Selected, and does nothing when
// there is none. neutralGear is cleared even for the 0 that Gear_D sends.
void Game_Manager::RequestGear(int gear) {
    VehicleController* player = VehicleController::Player();
    if (!player) return;
    player->RequestGear(gear);
    player->neutralGear = false;
    player->semiAutomaticGear = true;
}

void Game_Manager::Gear_R() {
    RequestGear(-1);
}
void Game_Manager::Gear_D() {
    RequestGear(0);
}

// The field names count from 1 and the levels from 0, so level 0 gives cut_scene_lvl1. Level 6 and
// up have none, and callers must expect null.
GameObject* Game_Manager::HitchingCutScene(int level) const {
    switch (level) {
        case 0:
            return cut_scene_lvl1.get();
        case 1:
            return cut_scene_lvl2.get();
        case 2:
            return cut_scene_lvl3.get();
        case 3:
            return cut_scene_lvl4.get();
        case 4:
            return cut_scene_lvl5.get();
        case 5:
            return cut_scene_lvl6.get();
        default:
            return nullptr;
    }
}

// Null when the list is shorter than the level number or the entry itself is unset.
GameObject* Game_Manager::EndSequence() const {
    if (Level_Number < 0 || static_cast<size_t>(Level_Number) >= ParkingEndiTimeLine.size()) return nullptr;
    return ParkingEndiTimeLine[static_cast<size_t>(Level_Number)].get();
}
