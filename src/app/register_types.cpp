/*
 * Registers the platform's types first and the game's own after them, in one call that the
 * runtime's constructor makes before it creates the scene loader and the engine that will read
 * scenes.
 */
#include "app/register_types.h"

#include "ads/register.h"
#include "core/startup.h"
#include "level/register.h"
#include "menu/register.h"
#include "platform/media/media_types.h"
#include "platform/physics/physics_world.h"
#include "platform/sky/sky_time_of_day.h"
#include "platform/ui/ui_types.h"
#include "platform/vehicle/vehicle_controller.h"
#include "services/register.h"

namespace app {

void RegisterAllTypes() {
    eng::RegisterPhysicsTypes();
    eng::RegisterMediaTypes();
    eng::RegisterUiTypes();
    eng::RegisterSkyTypes();
    eng::RegisterVehicleTypes();
    RegisterAdsTypes();
    RegisterCoreTypes();
    RegisterMenuTypes();
    RegisterLevelTypes();
    RegisterServicesTypes();
}

}  // namespace app
