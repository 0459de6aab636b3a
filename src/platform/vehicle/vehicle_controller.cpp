#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/device/log.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/math/angles.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicle/orbit_camera.h"

namespace eng {

namespace {

Ref<VehicleController> g_player;

bool ValidGear(int gear) {
    return gear >= VehicleController::kReverseGear && gear <= VehicleController::kTopGear;
}

}  // namespace

VehicleController* VehicleController::Player() {
    return g_player.get();
}
void VehicleController::SetPlayer(VehicleController* vehicle) {
    g_player = Ref<VehicleController>(vehicle);
}

void VehicleController::OnEnable() {
    if (isPlayer) SetPlayer(this);
}

void VehicleController::OnDisable() {
    if (Player() == this) SetPlayer(nullptr);
}

Routine VehicleController::ChangeGear(int gear) {
    if (!ValidGear(gear)) {
        Log::Get().ErrorWith(
            [&] { return "No gear " + std::to_string(gear) + " on '" + gameObject().path() + "'"; });
        co_return;
    }
    changingGear = true;
    if (gearChangeTime > 0) co_await WaitForSeconds{gearChangeTime};
    currentGear = gear;
    changingGear = false;
}

void VehicleController::RequestGear(int gear) {
    StopCoroutine("ChangeGear");
    changingGear = false;
    StartCoroutine(ChangeGear(gear), "ChangeGear");
}

bool VehicleController::CanDrive() const {
    return engineRunning && !neutralGear && !changingGear && fuelTank > 0;
}

void VehicleController::FixedUpdate() {
    Rigidbody* body = GetComponent<Rigidbody>();
    if (!body || !body->enabled() || body->isKinematic) return;
    const float dt = Time::deltaTime();
    if (!(dt > 0)) return;

    const DrivingInput input = Player() == this ? VehicleInput::Get() : DrivingInput{};
    const float throttle = Clamp(std::isfinite(input.throttle) ? input.throttle : 0, -1, 1);
    const float steer = Clamp(std::isfinite(input.steer) ? input.steer : 0, -1, 1);
    const float brake = Clamp(std::isfinite(input.brake) ? input.brake : 0, 0, 1);

    // The engine burns fuel with the pedal whether or not a gear is in.
    if (engineRunning && fuelTank > 0)
        fuelTank = std::max(0.0f, fuelTank - fuelPerSecond * std::fabs(throttle) * dt);

    // Heading in the ground plane: forward is +z at yaw 0, right is +x.
    Vector3 forward = body->rotation() * Vector3::forward();
    forward.y = 0;
    forward = forward.normalized();
    if (forward == Vector3::zero()) return;
    const Vector3 right{forward.z, 0, -forward.x};

    const Vector3 velocity = body->velocity();
    float along = Vector3::Dot(velocity, forward);
    float side = Vector3::Dot(velocity, right);

    // Tyres hold the truck on its line; brakes only ever slow it toward standstill.
    side *= std::exp(-kTyreGrip * dt);
    const float deceleration = brake * kBrakeDeceleration + (input.handbrake ? kHandbrakeDeceleration : 0.0f);
    along = MoveTowards(along, 0, deceleration * dt);
    body->SetVelocity(forward * along + right * side);

    // Drive: reverse gear pushes backward with any pedal, a forward gear follows the pedal's sign.
    const float drive = currentGear == kReverseGear ? -std::fabs(throttle) : throttle;
    if (CanDrive() && drive != 0 && !input.handbrake) {
        const float limit = drive > 0 ? maxSpeed : -reverseSpeed;
        const float room = drive > 0 ? limit - along : along - limit;  // speed still allowed that way
        if (room > 0) {
            float force = std::fabs(drive) * maxEngineTorque * kDriveForcePerTorque;
            // Never push past the limit within one step.
            force = std::min(force, body->mass * room / dt);
            body->AddForce(forward * (drive > 0 ? force : -force));
        }
    }

    // Steering needs rolling wheels; backing up turns the nose the other way, as in a real truck.
    const float rolling = Clamp(along / kFullSteerSpeed, -1, 1);
    body->SetAngularVelocityY(steer * steerRate * rolling);
}

void VehicleController::Describe(TypeBuilder<VehicleController>& t) {
    t.field("fuelTank", &VehicleController::fuelTank)
        .field("fuelCapacity", &VehicleController::fuelCapacity)
        .field("fuelPerSecond", &VehicleController::fuelPerSecond)
        .field("engineRunning", &VehicleController::engineRunning)
        .field("maxEngineTorque", &VehicleController::maxEngineTorque)
        .field("maxSpeed", &VehicleController::maxSpeed)
        .field("reverseSpeed", &VehicleController::reverseSpeed)
        .field("steerRate", &VehicleController::steerRate)
        .field("currentGear", &VehicleController::currentGear)
        .field("neutralGear", &VehicleController::neutralGear)
        .field("semiAutomaticGear", &VehicleController::semiAutomaticGear)
        .field("gearChangeTime", &VehicleController::gearChangeTime)
        .field("changingGear", &VehicleController::changingGear)
        .field("isPlayer", &VehicleController::isPlayer)
        .op("ChangeGear", &VehicleController::ChangeGear)
        .op("RequestGear", &VehicleController::RequestGear);
}

void RegisterVehicleTypes() {
    RegisterPhysicsTypes();
    TypeRegistry::Get().Ensure<VehicleController>();
    TypeRegistry::Get().Ensure<OrbitCamera>();
}

}  // namespace eng
