#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/device/log.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/math/angles.h"
#include "platform/physics/hitch_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicle/orbit_camera.h"

namespace eng {

namespace {

Ref<VehicleController> g_player;

bool ValidGear(int gear) {
    return gear >= VehicleController::kReverseGear && gear <= VehicleController::kTopGear;
}

constexpr float kRadPerSecToRpm = 9.5492966f;
// Below this the box shifts down, above this up (with the pedal down).
constexpr float kDownshiftShare = 0.42f;
constexpr float kUpshiftShare = 0.85f;
// Share of a trailer wheel's grip its overrun brake may use.
constexpr float kTrailerBrakeGrip = 0.7f;
// Slower than this over the ground with nothing pressed, the hill hold keeps the truck still.
constexpr float kHillHoldSpeed = 0.5f;

}  // namespace

VehicleController* VehicleController::Player() {
    return g_player.get();
}
void VehicleController::SetPlayer(VehicleController* vehicle) {
    g_player = Ref<VehicleController>(vehicle);
}

void VehicleController::OnEnable() {
    // Makes the next Wheels() call search the children again.
    wheelsFound_ = false;
    if (isPlayer) SetPlayer(this);
}

void VehicleController::OnDisable() {
    // Switching the vehicle off stops a gear change routine half-way; the gear stays as it was
    // rather than the box being stuck between gears for good.
    changingGear = false;
    pendingGear_ = kNoGear;
    if (Player() == this) SetPlayer(nullptr);
}

Routine VehicleController::ChangeGear(int gear) {
    if (!ValidGear(gear)) {
        Log::Get().ErrorWith(
            [&] { return "No gear " + std::to_string(gear) + " on '" + gameObject().path() + "'"; });
        co_return;
    }
    BeginGearChange(gear);
    while (changingGear && pendingGear_ == gear)
        co_await NextFrame{};
}

void VehicleController::BeginGearChange(int gear) {
    changingGear = true;
    pendingGear_ = gear;
    const float step = Time::fixedDeltaTime();
    gearStepsLeft_ = gearChangeTime > 0 && step > 0
                         ? static_cast<int>(std::ceil(static_cast<double>(gearChangeTime) / step - 1e-4))
                         : 0;
    if (gearStepsLeft_ <= 0) CountGearChange();
}

void VehicleController::CountGearChange() {
    if (!changingGear || pendingGear_ == kNoGear) return;
    if (--gearStepsLeft_ > 0) return;
    currentGear = pendingGear_;
    pendingGear_ = kNoGear;
    changingGear = false;
}

void VehicleController::RequestGear(int gear) {
    StopCoroutine("ChangeGear");
    changingGear = false;
    pendingGear_ = kNoGear;
    StartCoroutine(ChangeGear(gear), "ChangeGear");
}

bool VehicleController::CanDrive() const {
    return engineRunning && !neutralGear && !changingGear && fuelTank > 0;
}

// A gear beyond the end of gearRatios uses the last ratio. The 0.1 floor keeps a zero or negative
// setting from removing or inverting the torque.
float VehicleController::Ratio(int gear) const {
    if (gear == kReverseGear) return std::max(reverseRatio, 0.1f);
    if (gearRatios.empty()) return 1;
    size_t i = static_cast<size_t>(std::clamp(gear, 0, static_cast<int>(gearRatios.size()) - 1));
    return std::max(gearRatios[i], 0.1f);
}

// With the defaults, 1050 rpm is halfway from idle to the peak and gives a share of 0.8, or 200
// Nm; 2000 rpm is halfway down the other side and gives 0.875, or 218.75 Nm.
float VehicleController::TorqueAt(float rpm) const {
    if (rpm > maxRpm) return 0;
    float peak = std::clamp(peakTorqueRpm, idleRpm + 1, maxRpm - 1);
    float r = std::max(rpm, idleRpm);
    // Rises from 60 % at idle to the peak, then falls to 75 % at the limiter.
    float share = r <= peak ? 0.6f + 0.4f * (r - idleRpm) / (peak - idleRpm)
                            : 1.0f - 0.25f * (r - peak) / std::max(maxRpm - peak, 1.0f);
    return maxEngineTorque * share;
}

float VehicleController::LockShare(float speed) {
    // Past walking pace it narrows as the speed grows, so the sideways pull of full lock grows
    // with the speed rather than with its square.
    const float v = std::fabs(speed);
    return v <= kFullLockSpeed ? 1.0f : std::max(kFullLockSpeed / v, kLeastLockShare);
}

float VehicleController::LockAt(float speed) const {
    return std::max(maxSteerAngle * LockShare(speed), std::min(steerAngleAtTopSpeed, maxSteerAngle));
}

float VehicleController::speedKmh() const {
    const Rigidbody* body = GetComponent<Rigidbody>();
    if (!body) return 0;
    // Only the velocity along the nose counts, so a purely sideways slide reads 0, while 10 m/s
    // straight ahead reads 36.
    Vector3 f = body->rotation() * Vector3::forward();
    return Vector3::Dot(body->velocity(), f) * 3.6f;
}

std::string VehicleController::gearLabel() const {
    // Neutral is tested first because it is a separate flag: currentGear keeps its value
    // underneath.
    if (neutralGear) return "N";
    if (currentGear == kReverseGear) return "R";
    return std::to_string(currentGear + 1);
}

const std::vector<VehicleWheel*>& VehicleController::Wheels() {
    if (!wheelsFound_) {
        // Found once per enable: the wheels of this body, not those of a trailer behind it.
        wheels_.clear();
        Rigidbody* own = GetComponent<Rigidbody>();
        for (VehicleWheel* w : gameObject().GetComponentsInChildren<VehicleWheel>(true))
            if (w->GetComponentInParent<Rigidbody>() == own) wheels_.emplace_back(w);
        // Trailers that may be hitched to it hang under it too.
        hitches_.clear();
        for (HitchJoint* h : gameObject().GetComponentsInChildren<HitchJoint>(true))
            hitches_.emplace_back(h);
        wheelsFound_ = true;
    }
    // Into a list kept between steps, so a steady step allocates nothing.
    liveWheels_.clear();
    for (const Ref<VehicleWheel>& w : wheels_)
        if (VehicleWheel* p = w.get(); p && p->isActiveAndEnabled()) liveWheels_.push_back(p);
    return liveWheels_;
}

void VehicleController::FixedUpdate() {
    const float dt = Time::deltaTime();
    if (!(dt > 0)) return;
    // A change asked for in an earlier step counts down here, so it ends on a step.
    CountGearChange();
    Rigidbody* body = GetComponent<Rigidbody>();
    if (!body || !body->enabled() || body->isKinematic) return;

    const DrivingInput input = Player() == this ? VehicleInput::Get() : DrivingInput{};
    const float throttle = Clamp(std::isfinite(input.throttle) ? input.throttle : 0, -1, 1);
    const float steer = Clamp(std::isfinite(input.steer) ? input.steer : 0, -1, 1);
    const float brake = Clamp(std::isfinite(input.brake) ? input.brake : 0, 0, 1);

    // The engine burns fuel with the pedal whether or not a gear is in.
    if (engineRunning && fuelTank > 0)
        fuelTank = std::max(0.0f, fuelTank - fuelPerSecond * std::fabs(throttle) * dt);

    const std::vector<VehicleWheel*>& wheels = Wheels();
    const Vector3 forward = body->rotation() * Vector3::forward();
    const float along = Vector3::Dot(body->velocity(), forward);

    // Steering: the lock narrows with speed; the wheels turn toward it at the steering rate.
    steer_ = MoveTowards(steer_, steer * LockAt(along), std::max(steerRate, 0.0f) * dt);

    // Pedals: in a forward gear, pulling back brakes while rolling forward and backs up once stopped.
    float drive = 0, brakeShare = brake;
    bool reversing = currentGear == kReverseGear;
    if (reversing) {
        drive = -std::fabs(throttle);
    } else if (throttle >= 0) {
        drive = throttle;
    } else if (along > 0.5f) {
        brakeShare = std::max(brakeShare, -throttle);
    } else {
        drive = throttle;
        reversing = true;
    }

    // Engine speed from the driven wheels.
    int gear = reversing ? kReverseGear : std::max(currentGear, 0);
    float ratio = Ratio(gear) * std::max(finalDrive, 0.1f);
    float wheelSpeed = 0, radius = 0.5f;
    int driven = 0;
    for (VehicleWheel* w : wheels)
        if (w->driven) {
            wheelSpeed += w->grounded() ? w->forwardSpeed() : along;
            radius = w->radius;
            ++driven;
        }
    wheelSpeed = driven ? wheelSpeed / static_cast<float>(driven) : along;
    rpm_ = std::max(idleRpm, std::fabs(wheelSpeed) / std::max(radius, 0.01f) * ratio * kRadPerSecToRpm);
    if (!engineRunning || fuelTank <= 0) rpm_ = 0;

    // The box picks the forward gear by engine speed.
    if (semiAutomaticGear && currentGear >= 0 && !changingGear && CanDrive() && !reversing) {
        int top = std::min(kTopGear, static_cast<int>(gearRatios.size()) - 1);
        if (rpm_ > maxRpm * kUpshiftShare && currentGear < top && drive > 0)
            RequestGear(currentGear + 1);
        else if (rpm_ < maxRpm * kDownshiftShare && currentGear > 0)
            RequestGear(currentGear - 1);
    }

    // Torque at the wheels: drive within the speed limits, engine braking off the pedal.
    float wheelTorque = 0;
    if (CanDrive() && !input.handbrake) {
        if (drive != 0) {
            bool forwardDrive = drive > 0;
            float limit = forwardDrive ? maxSpeed : reverseSpeed;
            float speedThatWay = forwardDrive ? along : -along;
            if (speedThatWay < limit) {
                float t = TorqueAt(rpm_) * std::fabs(drive) * ratio;
                // Ease off near the limit so the governor does not overshoot.
                t *= Clamp((limit - speedThatWay) / 0.5f, 0, 1);
                wheelTorque = forwardDrive ? t : -t;
            }
        } else if (std::fabs(wheelSpeed) > 0.5f) {
            float hold = engineBraking * maxEngineTorque * ratio * Clamp(rpm_ / maxRpm, 0, 1);
            wheelTorque = wheelSpeed > 0 ? -hold : hold;
        }
    }

    HoldOnAGrade(*body, wheels, throttle != 0 || brake > 0 || input.handbrake, dt);

    for (VehicleWheel* w : wheels) {
        w->steerAngle = w->steers ? steer_ : 0.0f;
        w->driveTorque = w->driven && driven ? wheelTorque / static_cast<float>(driven) : 0.0f;
        float b = brakeShare * brakeTorque;
        if (input.handbrake && w->handbrake) b = std::max(b, brakeTorque * 2);
        w->brakeTorque = b;
    }
    BrakeTrailers(input.handbrake ? 1.0f : brakeShare);
}

void VehicleController::BrakeTrailers(float share) {
    if (hitches_.empty()) return;
    const Rigidbody* own = GetComponent<Rigidbody>();
    // What the truck's brakes give: torque over radius over the mass each wheel carries.
    float ownRadius = 0.5f;
    int ownWheels = 0;
    for (const VehicleWheel* w : liveWheels_) {
        ownRadius = w->radius;
        ++ownWheels;
    }
    if (!own || ownWheels == 0) return;
    const float deceleration = std::max(brakeTorque, 0.0f) * static_cast<float>(ownWheels) /
                               std::max(ownRadius, 0.01f) / std::max(own->mass, 1.0f);
    for (const Ref<HitchJoint>& h : hitches_) {
        HitchJoint* hitch = h.get();
        if (!hitch || !hitch->isActiveAndEnabled() || !hitch->connected() ||
            hitch->connectedBody.get() != own)
            continue;
        Rigidbody* trailer = hitch->attachedBody();
        if (!trailer || trailer == own) continue;
        int count = 0;
        for (VehicleWheel* w : trailer->gameObject().GetComponentsInChildren<VehicleWheel>())
            if (w->GetComponentInParent<Rigidbody>() == trailer) ++count;
        if (count == 0) continue;
        const float perWheel =
            share * deceleration * std::max(trailer->mass, 1.0f) / static_cast<float>(count);
        for (VehicleWheel* w : trailer->gameObject().GetComponentsInChildren<VehicleWheel>())
            if (w->GetComponentInParent<Rigidbody>() == trailer) {
                // The hitch carries part of the trailer: its wheels brake short of locking, or a
                // sliding trailer would swing round.
                const float force =
                    std::min(perWheel, kTrailerBrakeGrip * std::max(w->grip, 0.0f) * w->load());
                w->brakeTorque = force * std::max(w->radius, 0.01f);
            }
    }
}

void VehicleController::HoldOnAGrade(Rigidbody& body, const std::vector<VehicleWheel*>& wheels, bool pedals,
                                     float dt) {
    // Stopped (against what the tyres stand on) with nothing pressed: the brakes hold the truck
    // against the grade the way an automatic's hill hold does, through the tyres' grip.
    float rolling = 0, load = 0, brakes = 0;
    int grounded = 0;
    for (const VehicleWheel* w : wheels)
        if (w->grounded()) {
            rolling += w->forwardSpeed();
            load += w->load() * std::max(w->grip, 0.0f);
            brakes += std::max(brakeTorque, 0.0f) / std::max(w->radius, 0.01f);
            ++grounded;
        }
    if (pedals || grounded < 2) return;
    rolling /= static_cast<float>(grounded);
    if (std::fabs(rolling) >= kHillHoldSpeed) return;
    const PhysicsWorld* world = PhysicsWorld::Current();
    const Vector3 forward = body.rotation() * Vector3::forward();
    const float downhill = world ? Vector3::Dot(world->gravity(), forward) : 0.0f;
    float mass = std::max(body.mass, 1.0f);
    float towed = 0;  // a hitched trailer pulls downhill on the hitch
    for (const HitchJoint* h : gameObject().GetComponentsInChildren<HitchJoint>())
        if (h->connected() && h->connectedBody.get() == &body)
            if (const Rigidbody* t = h->attachedBody()) towed += std::max(t->mass, 0.0f);
    const float cap = std::min(load, brakes);
    const float hold = Clamp(-mass * rolling / dt - (mass + towed) * downhill, -cap, cap);
    body.AddForce(forward * hold);
}

// Exposes the settings and gear state by name; working values such as rpm_, steer_ and the wheel
// lists stay out.
void VehicleController::Describe(TypeBuilder<VehicleController>& t) {
    t.field("fuelTank", &VehicleController::fuelTank)
        .field("fuelCapacity", &VehicleController::fuelCapacity)
        .field("fuelPerSecond", &VehicleController::fuelPerSecond)
        .field("engineRunning", &VehicleController::engineRunning)
        .field("maxEngineTorque", &VehicleController::maxEngineTorque)
        .field("idleRpm", &VehicleController::idleRpm)
        .field("peakTorqueRpm", &VehicleController::peakTorqueRpm)
        .field("maxRpm", &VehicleController::maxRpm)
        .field("gearRatios", &VehicleController::gearRatios)
        .field("reverseRatio", &VehicleController::reverseRatio)
        .field("finalDrive", &VehicleController::finalDrive)
        .field("engineBraking", &VehicleController::engineBraking)
        .field("maxSpeed", &VehicleController::maxSpeed)
        .field("reverseSpeed", &VehicleController::reverseSpeed)
        .field("brakeTorque", &VehicleController::brakeTorque)
        .field("maxSteerAngle", &VehicleController::maxSteerAngle)
        .field("steerAngleAtTopSpeed", &VehicleController::steerAngleAtTopSpeed)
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
    TypeRegistry::Get().Ensure<VehicleWheel>();
    TypeRegistry::Get().Ensure<OrbitCamera>();
}

}  // namespace eng
