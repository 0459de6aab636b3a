/*
 * Drives one truck through scripted manoeuvres in a headless run of the game and turns its motion
 * into figures. The constructor starts the runtime on a session data folder, Enter loads the scene
 * and lays out pad and ramp, and Reset stands the truck ready. Each manoeuvre begins with Reset,
 * then steps the game frame by frame through KeysFrame or InputFrame, reading clock, speed and
 * heading between frames. Time is the engine's clock, and the driving loops have a time limit, so
 * a truck that can't do a manoeuvre still ends it. HandlingTable lays the results out through the
 * rows of HandlingRows.
 */
#include "harness/handling_rig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "app/command_line.h"
#include "app/runtime.h"
#include "core/keys.h"
#include "frontend/driving_controls.h"
#include "level/game_manager.h"
#include "level/vehicle_collision.h"
#include "level/vehicle_recovery.h"
#include "platform/device/platform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/math/angles.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/prefs_store.h"
#include "platform/vehicle/vehicle_controller.h"

namespace app {

namespace {

// Turns km/h into m/s: 36 km/h times this is 10 m/s.
constexpr float kKmh = 1 / 3.6f;
constexpr float kDeg = 57.2957795f;
// The pad: flat, far below every level, big enough for a top-speed run.
constexpr float kPadY = -500;
// The pad reaches 4000 m each way from its centre, so a truck starting here and driving toward +z
// has 6500 m ahead of it. The 0.3 m lets it drop onto its wheels.
const eng::Vector3 kStart{0, kPadY + 0.3f, -2500};
// Ramps stand off to the side of the pad, rising toward +z.
const eng::Vector3 kRampFoot{1500, kPadY, 0};
constexpr int kTrailerVariant = 3;       // the box trailer, ten metres
constexpr float kTrailerOffset = -9.2f;  // its place behind the truck when hitched
// Level 7 has no trailer, lift or timer of its own; 17 is the same in the second mode.
constexpr int kLevel[] = {7, 17};
constexpr int kScreenW = 1280, kScreenH = 720;

// With x first and z second the angle is 0 along +z and 90 along +x, unlike the usual atan2(y, x).
double YawOf(eng::Vector3 f) {
    return std::atan2(f.x, f.z) * kDeg;
}

// Brings an angle into the range above -180 up to and including 180. A heading that goes from 179
// to -179 differs by -358, which becomes the true 2 degrees.
double Wrap(double degrees) {
    while (degrees > 180)
        degrees -= 360;
    while (degrees <= -180)
        degrees += 360;
    return degrees;
}

}  // namespace

// The fields are filled by position, so a new row must keep the order of HandlingRow. The pointer
// to member lets a caller read any figure in a loop without naming it.
const std::vector<HandlingRow>& HandlingRows() {
    static const std::vector<HandlingRow> rows = {
        {"zeroTo50", "0-50 km/h", "s", &HandlingFigures::zeroTo50, 2, true},
        {"topSpeed", "top speed", "km/h", &HandlingFigures::topSpeed, 1, false},
        {"coastDown", "coast-down 50-10 km/h", "s", &HandlingFigures::coastDown, 1, false},
        {"handBrake50", "hand-brake from 50 km/h", "m", &HandlingFigures::handBrake50, 1, true},
        {"serviceBrake50", "service brake from 50 km/h", "m", &HandlingFigures::serviceBrake50, 1, true},
        {"handBrake30", "hand-brake from 30 km/h", "m", &HandlingFigures::handBrake30, 1, true},
        {"serviceBrake30", "service brake from 30 km/h", "m", &HandlingFigures::serviceBrake30, 1, true},
        {"turningCircle", "turning circle at 10 km/h", "m", &HandlingFigures::turningCircle, 1, true},
        {"gripLimit", "grip limit", "g", &HandlingFigures::gripLimit, 2, false},
        {"leanAtFullLock", "lean at full lock", "deg", &HandlingFigures::leanAtFullLock, 1, true},
        {"cornerArticulation", "trailer angle, 90 deg corner on keys", "deg",
         &HandlingFigures::cornerArticulation, 0, true},
        {"laneChangeSettle", "trailer settles after a lane change", "s", &HandlingFigures::laneChangeSettle,
         1, true},
        {"brakeTurnArticulation", "trailer angle, braking in a turn", "deg",
         &HandlingFigures::brakeTurnArticulation, 0, true},
        {"steepestGrade", "steepest grade from rest", "%", &HandlingFigures::steepestGrade, 0, false},
    };
    return rows;
}

// The order matters: the runtime is given the data folder, Enter needs the runtime, and Reset
// needs the truck and ramp that Enter finds and makes.
HandlingRig::HandlingRig(HandlingSetup setup) : setup_(std::move(setup)) {
    std::string why;
    dataDir_ = MakeSessionDataDir(why);
    // An empty path means the folder could not be made, and why holds the reason.
    if (dataDir_.empty()) throw std::runtime_error(why);
    RuntimeOptions o;
    o.gameData = setup_.gameData.empty() ? DefaultGameData() : setup_.gameData;
    o.dataDir = dataDir_;
    o.fps = setup_.fps;
    o.stopSignalEndsProcess = false;
    game_ = std::make_unique<GameRuntime>(o);
    controls_ = std::make_unique<DrivingControls>();
    Enter();
    Reset();
}

// Each call loads the scene again and points truckObject_ and ramp_ at the new objects, so nothing
// fetched from the old scene may be used afterwards. The level and truck numbers are handed over
// through the prefs, which is why they are written before the load.
void HandlingRig::Enter() {
    eng::Engine& engine = game_->engine();
    eng::PlayerPrefs::SetInt(keys::kLevel, kLevel[setup_.mode == 2 ? 1 : 0]);
    eng::PlayerPrefs::SetInt(keys::kVehicleNo, setup_.truck);
    if (!engine.LoadSceneNow(2)) throw std::runtime_error("the gameplay scene did not load");
    // The manager and the chosen truck are looked up after one frame, once the level's set-up has
    // run.
    game_->RunFrames(1);
    Game_Manager* gm = Game_Manager::_Instance.get();
    if (!gm || !gm->Vehicle_Selected) throw std::runtime_error("no truck in the gameplay scene");
    truckCount_ = static_cast<int>(gm->Vehicles.size());
    // The garage's size is known once the scene is up, so the truck number is checked here and not
    // in the constructor.
    if (setup_.truck < 0 || setup_.truck >= truckCount_)
        throw std::out_of_range("no truck " + std::to_string(setup_.truck) + " in the garage");
    truckObject_ = gm->Vehicle_Selected.get();
    // Only the truck on the pad: the level's scenery, checkpoints and zones go.
    for (const auto& level : gm->Levels)
        if (level) level->SetActive(false);
    // The pad lies far under every level: the level's putting a stranded truck back on its road
    // does not belong on it.
    if (auto* recovery = gm->GetComponent<VehicleRecovery>()) recovery->SetEnabled(false);
    eng::Scene& scene = *engine.activeScene();
    eng::GameObject& pad = scene.CreateObject("ProvingGround");
    pad.transform().SetPosition({0, kPadY, 0});
    // The box is 1 m thick and its centre lies half a metre down, which puts its top face exactly
    // at kPadY.
    auto& box = pad.AddComponent<eng::BoxCollider>();
    box.size = {8000, 1, 8000};
    box.center = {0, -0.5f, 0};
    ramp_ = &scene.CreateObject("ProvingRamp");
    // The object's origin lies in the middle of the top face, so the ramp tilts about its foot:
    // 200 m rise ahead of it and 200 m go down under the pad behind it.
    auto& slope = ramp_->AddComponent<eng::BoxCollider>();
    slope.size = {40, 1, 400};
    slope.center = {0, -0.5f, 0};
    ramp_->SetActive(false);
    hitched_ = false;
}

// The driving input and the key states are shared by the whole process and outlive the rig, so
// they are let go here; otherwise the next user would start with a key held.
HandlingRig::~HandlingRig() {
    eng::VehicleInput::Reset();
    for (eng::Key k :
         {eng::Key::UpArrow, eng::Key::DownArrow, eng::Key::LeftArrow, eng::Key::RightArrow, eng::Key::Space})
        eng::Platform::Input().SetKey(k, false);
    // The runtime goes first because it was given the folder that is deleted next.
    game_.reset();
    std::error_code ec;
    // With an error code a failed delete is ignored; an exception leaving a destructor would end
    // the process.
    std::filesystem::remove_all(dataDir_, ec);
}

std::string HandlingRig::truckName() const {
    return truckObject_->name();
}

// Looked up afresh on each call, so it follows the truck when Enter replaces it. Don't keep the
// reference across a Reset that may reload the scene.
eng::VehicleController& HandlingRig::truck() const {
    return *truckObject_->GetComponent<eng::VehicleController>();
}

eng::Rigidbody& HandlingRig::body() const {
    return *truckObject_->GetComponent<eng::Rigidbody>();
}

// Gives null when the truck has no Vehicle_collision, no Trailer or no child at that index; Reset
// and Articulation then go on as if no trailer was asked for.
eng::GameObject* HandlingRig::TrailerObject() const {
    auto* lives = truckObject_->GetComponent<Vehicle_collision>();
    if (!lives || !lives->Trailer) return nullptr;
    eng::Transform* t = lives->Trailer->transform().GetChild(kTrailerVariant);
    return t ? &t->gameObject() : nullptr;
}

// The grade is rise over run in percent, so 20 gives atan(0.2), about 11.3 degrees. The minus sign
// tips the +z end upward.
void HandlingRig::PlaceRamp(double grade) {
    const float angle = static_cast<float>(std::atan(grade / 100) * kDeg);
    ramp_->transform().SetPosition(kRampFoot);
    ramp_->transform().SetRotation(eng::Quaternion::Euler(-angle, 0, 0));
    ramp_->SetActive(true);
}

// Lets go of all input, reloads the scene if a trailer is or was involved, places the truck,
// clears its motion and gears, hitches the trailer if asked, then lets everything settle. Without
// a trailer before or now the same scene is used again, which saves a load.
void HandlingRig::Reset(bool trailer, double grade) {
    eng::VehicleInput::Reset();
    eng::InputState& in = eng::Platform::Input();
    for (eng::Key k :
         {eng::Key::UpArrow, eng::Key::DownArrow, eng::Key::LeftArrow, eng::Key::RightArrow, eng::Key::Space})
        in.SetKey(k, false);
    // The controls see all the keys up before the next manoeuvre presses any.
    controls_->Update(in, game_->engine(), kScreenW, kScreenH);
    // A trailer is hitched on a fresh scene, and one once hitched is not put back by hand.
    if (hitched_ || trailer) Enter();
    // Fetched after the possible Enter, which replaces these objects.
    eng::GameObject* t = TrailerObject();
    eng::Rigidbody& b = body();
    eng::Vector3 at = kStart;
    eng::Quaternion facing = eng::Quaternion::identity();
    if (grade > 0) {
        PlaceRamp(grade);
        facing = ramp_->transform().rotation();
        // The offset is turned with the ramp, so the truck stands 20 m up the slope from its foot
        // and 0.3 m off the surface.
        at = kRampFoot + facing * eng::Vector3{0, 0.3f, 20};
    } else {
        ramp_->SetActive(false);
    }
    truckObject_->transform().SetPosition(at);
    truckObject_->transform().SetRotation(facing);
    // Moving the transform does not stop the body; without this the speed of the last manoeuvre
    // would carry into this one.
    b.SetVelocity(eng::Vector3::zero());
    b.SetAngularVelocity(eng::Vector3::zero());
    b.drag = 0.05f;
    b.angularDrag = 0.1f;
    eng::VehicleController& c = truck();
    // Stopped before the gear fields are set, so that no coroutine left from the last run can
    // change them afterwards.
    c.StopAllCoroutines();
    c.changingGear = false;
    c.currentGear = 0;
    c.neutralGear = false;
    if (trailer && t) {
        // The truck stands on the pad before the trailer is hitched behind it.
        for (int i = 0; i < 3; ++i)
            InputFrame({0, 0, 1, false});
        // Placed while still inactive, so it comes up already in line behind the truck.
        t->transform().SetLocalPosition({0, 0, kTrailerOffset});
        t->transform().SetLocalRotation(eng::Quaternion::identity());
        t->SetActive(true);
    }
    // trailer_ tells Articulation that there is an angle to measure; hitched_ tells the next Reset
    // to reload the scene. Both stay false if a trailer was asked for but the truck has none.
    trailer_ = trailer && t;
    hitched_ = trailer_;
    // Settle on the springs, held on the service brake.
    const double until = Now() + 1.0;
    while (Now() < until)
        InputFrame({0, 0, 1, false});
    // One frame with everything released, so a manoeuvre does not start with the brake still on.
    InputFrame({});
}

// All five keys are written each time, so a key not named in k goes up. The controls must be
// updated before the frame runs, or the truck would answer a frame late.
void HandlingRig::KeysFrame(Keys k) {
    eng::InputState& in = eng::Platform::Input();
    in.SetKey(eng::Key::UpArrow, k.up);
    in.SetKey(eng::Key::DownArrow, k.down);
    in.SetKey(eng::Key::LeftArrow, k.left);
    in.SetKey(eng::Key::RightArrow, k.right);
    in.SetKey(eng::Key::Space, k.space);
    controls_->Update(in, game_->engine(), kScreenW, kScreenH);
    game_->RunFrames(1);
}

// Goes past the keyboard controls. The values stand in the order throttle, steer, brake,
// hand-brake, so {0, 0, 1, false} is full service brake.
void HandlingRig::InputFrame(eng::DrivingInput input) {
    eng::VehicleInput::Set(input);
    game_->RunFrames(1);
}

// Simulated time, which moves on as frames are run. Measured times are therefore whole frames,
// about 0.017 s each at 60 fps.
double HandlingRig::Now() const {
    return game_->engine().time().time;
}

double HandlingRig::SpeedKmh() const {
    return truck().speedKmh();
}

eng::Vector3 HandlingRig::Position() const {
    return body().position();
}

double HandlingRig::Heading() const {
    return YawOf(truckObject_->transform().forward());
}

// The height of the right-hand axis is minus the sine of the lean: -0.1 gives about 5.7 degrees.
// The clamp keeps rounding just past 1 from making asin return NaN.
double HandlingRig::Roll() const {
    const eng::Vector3 right = truckObject_->transform().right();
    return std::asin(std::clamp(-right.y, -1.0f, 1.0f)) * kDeg;
}

// Trailer heading minus truck heading, wrapped: with the truck at 170 and the trailer at -175 the
// raw -345 becomes 15.
double HandlingRig::Articulation() const {
    if (!trailer_) return 0;
    eng::GameObject* t = TrailerObject();
    if (!t) return 0;
    return Wrap(YawOf(t->transform().forward()) - Heading());
}

// Stops at the first frame at or above the speed, so the truck may be slightly faster than kmh. If
// it is already that fast, no frame is run.
bool HandlingRig::AccelerateTo(double kmh, bool keys) {
    const double giveUp = Now() + 120;
    while (SpeedKmh() < kmh) {
        if (Now() > giveUp) return false;
        if (keys)
            KeysFrame({.up = true});
        else
            InputFrame({1, 0, 0, false});
    }
    return true;
}

// 999 stands for a truck that does not reach 50 km/h, which ranks it last as lower is better here.
double HandlingRig::ZeroTo50() {
    Reset();
    const double t0 = Now();
    if (!AccelerateTo(50)) return 999;
    return Now() - t0;
}

double HandlingRig::TopSpeed() {
    Reset();
    // Pedal down until the speed stops growing (less than 0.2 km/h in 3 s).
    std::deque<std::pair<double, double>> history;
    const double t0 = Now();
    while (Now() - t0 < 150) {
        InputFrame({1, 0, 0, false});
        history.emplace_back(Now(), SpeedKmh());
        // Keeps a sliding window of the last 3 s. It can't run empty, because the sample just
        // added carries the present time.
        while (history.front().first < Now() - 3)
            history.pop_front();
        // The first 5 s are left out, as a truck still getting under way could look as if it had
        // stopped gaining. After that, 98.0 km/h three seconds ago and 98.1 now ends the run.
        if (Now() - t0 > 5 && history.back().second - history.front().second < 0.2) break;
    }
    return SpeedKmh();
}

// Gives 0, the worst value for this row, when 50 km/h is not reached.
double HandlingRig::CoastDown() {
    Reset();
    if (!AccelerateTo(50)) return 0;
    const double t0 = Now();
    while (SpeedKmh() > 10 && Now() - t0 < 120)
        InputFrame({});
    return Now() - t0;
}

// Measures the straight line over the ground from the point where braking starts, leaving out
// height. The loop ends at 0.2 km/h and not at zero, since Down held at a standstill would start
// the truck backing up.
double HandlingRig::BrakingDistance(double fromKmh, bool handBrake) {
    Reset();
    if (!AccelerateTo(fromKmh, true)) return 999;
    const eng::Vector3 from = Position();
    const double t0 = Now();
    // Keys as a driver uses them: Space for the hand-brake, Down for the service brake.
    while (SpeedKmh() > 0.2 && Now() - t0 < 30)
        KeysFrame(handBrake ? Keys{.space = true} : Keys{.down = true});
    const eng::Vector3 d = Position() - from;
    return std::hypot(d.x, d.z);
}

double HandlingRig::TurningCircle() {
    Reset();
    // Walking pace on full lock, the speed held by the pedal; once the turn is steady, the outer
    // front tyre's path over one whole turn.
    auto hold = [&](double kmh) {
        // Half throttle for each km/h missing: at 8 km/h or less the pedal is fully down, at 9 it
        // is half down, and from 10 on it is released.
        float throttle = static_cast<float>(std::clamp((kmh - SpeedKmh()) * 0.5, 0.0, 1.0));
        InputFrame({throttle, -1, 0, false});
    };
    const double t0 = Now();
    while (Now() - t0 < 8)
        hold(10);
    eng::Transform* outer = nullptr;
    float outerX = -1e9f;
    // The turn is to the left, so the outer wheel is the steered one furthest toward +x. Comparing
    // the rigid body leaves out wheels that hang under the truck but belong to another body.
    for (eng::VehicleWheel* w : truckObject_->GetComponentsInChildren<eng::VehicleWheel>())
        if (w->steers && w->GetComponentInParent<eng::Rigidbody>() == &body() &&
            w->transform().localPosition().x > outerX) {
            outerX = w->transform().localPosition().x;
            outer = &w->transform();
        }
    if (!outer) return 0;
    // The path's extent is taken along both axes and averaged, which evens out a slightly uneven
    // circle: 12.0 and 12.2 m give 12.1, and 12.55 with the tyre.
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    double turned = 0, last = Heading();
    const double t1 = Now();
    while (turned < 360 && Now() - t1 < 60) {
        hold(10);
        const eng::Vector3 p = outer->position();
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
        // Adds up small changes from frame to frame, as the heading itself jumps at 180 and could
        // not show a whole turn.
        turned += std::fabs(Wrap(Heading() - last));
        last = Heading();
    }
    // Across the wheel centres' path, plus a tyre's width to its outer wall.
    return 0.5 * ((maxX - minX) + (maxZ - minZ)) + 0.45;
}

std::pair<double, double> HandlingRig::GripAndLean() {
    Reset();
    // Full lock, the speed creeping up: the most sideways pull held for half a second, and how
    // far the body leaned meanwhile.
    std::deque<std::pair<double, double>> pull;
    double best = 0, lean = 0;
    const double t0 = Now();
    double target = 10;
    while (Now() - t0 < 90 && target < 120) {
        // The wanted speed grows by 1 km/h each second, so it is 40 km/h after 30 s. That is slow
        // enough for each moment to count as a steady turn.
        target = 10 + (Now() - t0) * 1.0;
        float throttle = static_cast<float>(std::clamp((target - SpeedKmh()) * 0.5, 0.0, 1.0));
        InputFrame({throttle, 1, 0, false});
        const double along = SpeedKmh() * kKmh;
        // The body's turning rate is in degrees a second. Sideways pull is speed times rate in
        // radians: 10 m/s at 28.1 degrees a second is about 4.9 m/s², or 0.5 g.
        const double yawRate = body().angularVelocity().y / kDeg;
        pull.emplace_back(Now(), along * yawRate / 9.81);
        while (pull.front().first < Now() - 0.5)
            pull.pop_front();
        double sum = 0;
        for (const auto& [_, g] : pull)
            sum += g;
        // The mean is taken with its sign before fabs, so quick swings to both sides cancel out
        // and a jolt of one frame counts for little.
        const double mean = std::fabs(sum / static_cast<double>(pull.size()));
        // The first 2 s do not count toward the grip. The lean below has no such wait and is the
        // greatest of the whole run, not the one at the moment of best grip.
        if (Now() - t0 > 2 && mean > best) best = mean;
        lean = std::max(lean, std::fabs(Roll()));
        if (SpeedKmh() < target - 15) break;  // it can go no faster on this lock
    }
    return {best, lean};
}

namespace {

// The keys as a person presses them: decided ten times a second, landing 0.15 s later.
class KeyDriver {
  public:
    // Call once a frame; decide runs on decision frames alone. A choice made at 10.00 s takes
    // effect at 10.15, after the next one was made at about 10.10, so more than one can be
    // waiting. Until the first one lands no key is held.
    HandlingRig::Keys Next(double now, const std::function<HandlingRig::Keys()>& decide) {
        if (now >= nextDecision_) {
            pending_.push_back({now + 0.15, decide()});
            nextDecision_ = now + 0.1;
        }
        // The tiny margin keeps rounding in the added times from pushing a key to the next frame.
        while (!pending_.empty() && pending_.front().first <= now + 1e-9) {
            keys_ = pending_.front().second;
            pending_.pop_front();
        }
        return keys_;
    }

  private:
    // Each entry holds the time its keys land. They are added in time order, so the front is the
    // next one due.
    std::deque<std::pair<double, HandlingRig::Keys>> pending_;
    HandlingRig::Keys keys_;
    double nextDecision_ = 0;
};

}  // namespace

// Drives straight at about 30 km/h, turns right through a corner and follows the trailer for 4 s
// more. The state goes from neither flag to turning to turned, and does not go back.
double HandlingRig::CornerArticulation() {
    Reset(true);
    KeyDriver driver;
    const double cruise = 30, start = Heading();
    bool turning = false, turned = false;
    double most = 0, turnedAt = 0;
    const double t0 = Now();
    while (Now() - t0 < 40) {
        const HandlingRig::Keys k = driver.Next(Now(), [&] {
            HandlingRig::Keys d;
            d.up = SpeedKmh() < cruise;
            if (!turning && !turned && Now() - t0 > 8 && std::fabs(SpeedKmh() - cruise) < 5) turning = true;
            // The key is let go at 80 degrees, not 90, because it stays down for another 0.15 s
            // while the truck keeps turning.
            if (turning && Wrap(Heading() - start) >= 80) {
                turning = false;
                turned = true;
                turnedAt = Now();
            }
            d.right = turning;
            return d;
        });
        KeysFrame(k);
        if (turning || turned) most = std::max(most, std::fabs(Articulation()));
        if (turned && Now() - turnedAt > 4) break;
    }
    // A corner not finished in 40 s counts as 180, a truck folded right back on its trailer.
    return turned ? most : 180;
}

double HandlingRig::LaneChangeSettle() {
    Reset(true);
    if (!AccelerateTo(40, true)) return 99;
    // Hold 40 km/h straight for a moment, then right for 0.6 s and left for 0.6 s.
    auto cruise = [&](HandlingRig::Keys k) {
        // Overrides whatever the caller put in up, so the speed is held near 40 by tapping the key
        // through all the steps.
        k.up = SpeedKmh() < 40;
        KeysFrame(k);
    };
    double t = Now();
    while (Now() - t < 2)
        cruise({});
    t = Now();
    while (Now() - t < 0.6)
        cruise({.right = true});
    t = Now();
    while (Now() - t < 0.6)
        cruise({.left = true});
    const double released = Now();
    double calmSince = -1;
    while (Now() - released < 15) {
        cruise({});
        // Both must be small: a trailer swinging through the straight position has a small angle
        // for a moment but is not at rest.
        const bool calm = std::fabs(Articulation()) < 1.0 && std::fabs(body().angularVelocity().y) < 1.0f;
        if (!calm)
            calmSince = -1;
        else if (calmSince < 0)
            calmSince = Now();
        // Calm must last 0.5 s, but the time returned is when it began. Calm from 2.0 to 2.3 s,
        // then a swing, then calm from 3.1 s on gives 3.1.
        if (calmSince >= 0 && Now() - calmSince >= 0.5) return calmSince - released;
    }
    return 15;
}

// Turns right for 0.8 s, then brakes with the wheel still held over. The angle is recorded during
// the braking; a truck that can't reach 45 km/h gets 180.
double HandlingRig::BrakeTurnArticulation() {
    Reset(true);
    if (!AccelerateTo(45, true)) return 180;
    double t = Now();
    while (Now() - t < 0.8)
        KeysFrame({.up = SpeedKmh() < 45, .right = true});
    double most = 0;
    t = Now();
    // Down until it stands (held on, it would back up).
    while (SpeedKmh() > 0.2 && Now() - t < 20) {
        KeysFrame({.down = true, .right = true});
        most = std::max(most, std::fabs(Articulation()));
    }
    return most;
}

double HandlingRig::SteepestGrade() {
    // Whether it climbs 15 m up the ramp within 20 s of full throttle from a standstill.
    auto climbs = [&](double grade) {
        Reset(false, grade);
        const eng::Vector3 from = Position();
        const eng::Vector3 upSlope = ramp_->transform().forward();
        const double t0 = Now();
        while (Now() - t0 < 20) {
            InputFrame({1, 0, 0, false});
            // Distance is measured along the slope with its sign, so rolling backward does not
            // count as climbing.
            if (eng::Vector3::Dot(Position() - from, upSlope) > 15) return true;
        }
        return false;
    };
    // Halves the range eight times: lo is a grade that was climbed, or 0, and hi one that was not,
    // or 100. A limit of 30 tries 50, 25, 37.5, 31.25 and so on, and the answer lies within
    // 100/256, about 0.4, below the limit. This relies on a truck that climbs one grade also
    // climbing gentler ones.
    double lo = 0, hi = 100;
    for (int i = 0; i < 8; ++i) {
        const double mid = 0.5 * (lo + hi);
        (climbs(mid) ? lo : hi) = mid;
    }
    ramp_->SetActive(false);
    return lo;
}

// Each call makes its own Reset, so a figure can be measured alone or in another order. The
// trailer runs reload the scene, as does the first climb after them.
HandlingFigures HandlingRig::MeasureAll() {
    HandlingFigures f;
    f.zeroTo50 = ZeroTo50();
    f.topSpeed = TopSpeed();
    f.coastDown = CoastDown();
    f.handBrake50 = BrakingDistance(50, true);
    f.serviceBrake50 = BrakingDistance(50, false);
    f.handBrake30 = BrakingDistance(30, true);
    f.serviceBrake30 = BrakingDistance(30, false);
    f.turningCircle = TurningCircle();
    std::tie(f.gripLimit, f.leanAtFullLock) = GripAndLean();
    f.cornerArticulation = CornerArticulation();
    f.laneChangeSettle = LaneChangeSettle();
    f.brakeTurnArticulation = BrakeTurnArticulation();
    f.steepestGrade = SteepestGrade();
    return f;
}

// Headings come from trucks and cells from figures, so both must have the same length and order.
std::string HandlingTable(const std::vector<std::string>& trucks,
                          const std::vector<HandlingFigures>& figures) {
    std::string out = "| figure |";
    for (const std::string& t : trucks)
        out += " " + t + " |";
    out += "\n|---|";
    for (size_t i = 0; i < trucks.size(); ++i)
        out += "---:|";
    out += "\n";
    char buf[64];
    for (const HandlingRow& row : HandlingRows()) {
        out += std::string("| ") + row.label + " (" + row.unit + ") |";
        for (const HandlingFigures& f : figures) {
            // The precision comes from the row: 7.456 with two decimals prints as 7.46.
            std::snprintf(buf, sizeof buf, " %.*f |", row.decimals, f.*row.member);
            out += buf;
        }
        out += "\n";
    }
    return out;
}

}  // namespace app
