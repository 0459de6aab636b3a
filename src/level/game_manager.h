#pragma once
// Level set-up: shows only the chosen level and vehicle, puts the vehicle on the level's start
// point, applies the per-level rules and drives the fuel gauge. Also the level's directory of
// scene references, reached by the other level components through `_Instance`.
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/sky/sky_time_of_day.h"
#include "platform/ui/widgets.h"

// Level numbers the game has: 0 to 9 in the first mode, 10 to 19 in the second.
inline constexpr int kLevelCount = 20;

// The level the gameplay scene plays: the stored "level" when the game has that level, else level
// 0. Every reader in the scene (Game_Manager, GP_Manager, Checkpoint_Manager) takes this one value,
// so the level on screen, its checkpoints, its points and the unlock key it writes always agree.
int PlayedLevelNumber();

class Game_Manager : public eng::Component {
    ENG_COMPONENT(Game_Manager)
  public:
    static eng::Ref<Game_Manager> _Instance;

    eng::Ref<eng::GameObject> Vehicle_Selected;
    eng::Ref<eng::GameObject> rovo_camera;
    eng::Ref<eng::GameObject> Rovo_convas;
    std::vector<eng::Ref<eng::GameObject>> Levels;
    std::vector<eng::Ref<eng::GameObject>> Vehicles;
    std::vector<eng::Ref<eng::GameObject>> Starting_point;
    int Vehicle_Number = 0;
    int Level_Number = 0;
    eng::Ref<eng::GameObject> cut_scene_lvl1;
    eng::Ref<eng::GameObject> cut_scene_lvl2;
    eng::Ref<eng::GameObject> cut_scene_lvl2_woods;
    eng::Ref<eng::GameObject> cut_scene_lvl3;
    eng::Ref<eng::GameObject> cut_scene_lvl4;
    eng::Ref<eng::GameObject> cut_scene_lvl5;
    eng::Ref<eng::GameObject> cut_scene_lvl6;
    eng::Ref<eng::Image> Fual_Image;
    std::vector<eng::Ref<eng::GameObject>> ParkingEndiTimeLine;
    eng::Ref<eng::GameObject> hitEfect;
    eng::Ref<eng::Text> lifeText;
    eng::Ref<eng::SkyTimeOfDay> NIMBO_TIMEOBJ;

    void Awake() override;
    void Start() override;
    void Update() override;

    void Gear_R();
    void Gear_D();
    void Ful_Consuption() {}

    // The hitching cut scene of a level number (0 to 5), else empty.
    eng::GameObject* HitchingCutScene(int level) const;
    // The end sequence of the current level, or empty.
    eng::GameObject* EndSequence() const;

  private:
    void ApplyLevelRule(eng::GameObject& vehicle);
    void RequestGear(int gear);
};
