/*
 * Enters the level-play component types in the engine's type registry with one call, so that they
 * can be found when a scene names them.
 */
#include "level/register.h"

#include "level/checkpoints.h"
#include "level/game_manager.h"
#include "level/gp_manager.h"
#include "level/level_extras.h"
#include "level/level_timer.h"
#include "level/orbit_rotation.h"
#include "level/road_surface.h"
#include "level/scenery.h"
#include "level/speedometer.h"
#include "level/vehicle_collision.h"
#include "level/vehicle_feedback.h"
#include "level/vehicle_parts.h"
#include "level/vehicle_recovery.h"

// A new level component needs a line here as well as its include, since Ensure is instantiated on
// the class itself. A type left off the list gets no entry from this call.
void RegisterLevelTypes() {
    auto& r = eng::TypeRegistry::Get();
    r.Ensure<Game_Manager>();
    r.Ensure<Vehicle_collision>();
    r.Ensure<TrailerContacts>();
    r.Ensure<VehicleRecovery>();
    r.Ensure<Checkpoint_Manager>();
    r.Ensure<ARROW>();
    r.Ensure<RotateCheckpoint>();
    r.Ensure<GP_Manager>();
    r.Ensure<Timer>();
    r.Ensure<Brake>();
    r.Ensure<TrafficData>();
    r.Ensure<Rotation>();
    r.Ensure<EditorPath>();
    r.Ensure<MovePathScript>();
    r.Ensure<RotateGameObject>();
    r.Ensure<Offset_Change>();
    r.Ensure<MovePlayerHands>();
    r.Ensure<uGUITools>();
    r.Ensure<camera_angle>();
    r.Ensure<CollisionEffects>();
    r.Ensure<TriggerEvent>();
    r.Ensure<TimedSelfDestroy>();
    r.Ensure<LevelRoute>();
    r.Ensure<Speedometer>();
    r.Ensure<RoadSurface>();
}
