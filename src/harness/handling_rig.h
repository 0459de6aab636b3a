#pragma once
// The proving ground: one truck of the garage, in the gameplay scene of a level of either mode,
// driven through the handling manoeuvres on a flat test pad far below the levels (and up ramps of
// chosen grades), by the keyboard as a player presses it or by the pedals directly. Tests check
// the figures' ranges; `truckgame handling` prints the table for every truck.
//
// The level's own scenery is switched off, so the figures belong to the truck alone; the level
// set-up has run, so a second-mode level drives on that mode's engine torque and size.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/vector3.h"
#include "platform/vehicle/vehicle_input.h"

namespace eng {
class GameObject;
class Rigidbody;
class VehicleController;
}  // namespace eng

namespace app {

class GameRuntime;
class DrivingControls;

struct HandlingSetup {
    int truck = 0;
    int mode = 1;                    // 1: the first ten levels, 2: the second ten
    double fps = 60;                 // frames a second of the headless clock
    std::filesystem::path gameData;  // empty: the game's own data
};

// What the driver takes home from the manoeuvres. Distances in metres, times in seconds, speeds
// in km/h, angles in degrees.
struct HandlingFigures {
    double zeroTo50 = 0;        // full throttle from rest
    double topSpeed = 0;        // on the flat, pedal down
    double coastDown = 0;       // 50 -> 10 km/h off the pedals, in gear
    double handBrake50 = 0;     // stopping distance from 50 km/h on the hand-brake (Space)
    double serviceBrake50 = 0;  // ... on the service brake (Down while rolling)
    double handBrake30 = 0;     // the same from 30 km/h
    double serviceBrake30 = 0;
    double turningCircle = 0;          // kerb to kerb at 10 km/h on full lock
    double gripLimit = 0;              // most sideways pull the tyres hold, in g
    double leanAtFullLock = 0;         // body roll at that pull
    double cornerArticulation = 0;     // most truck-trailer angle through a 90 degree corner on keys
    double laneChangeSettle = 0;       // after a lane change with the trailer, until it runs straight
    double brakeTurnArticulation = 0;  // most truck-trailer angle braking hard in a turn
    double steepestGrade = 0;          // percent, climbed from rest
};

// One row of the table: its name, its unit and where it sits in the figures.
struct HandlingRow {
    const char* key;    // short name (tests, property names)
    const char* label;  // for the table
    const char* unit;
    double HandlingFigures::*member;
    int decimals;
    bool lowerIsBetter;
};
const std::vector<HandlingRow>& HandlingRows();

class HandlingRig {
  public:
    explicit HandlingRig(HandlingSetup setup);
    ~HandlingRig();
    HandlingRig(const HandlingRig&) = delete;
    HandlingRig& operator=(const HandlingRig&) = delete;

    const HandlingSetup& setup() const { return setup_; }
    std::string truckName() const;
    int truckCount() const { return truckCount_; }  // trucks in the garage

    // Every figure, in the order of the rows.
    HandlingFigures MeasureAll();

    double ZeroTo50();
    double TopSpeed();
    double CoastDown();
    double BrakingDistance(double fromKmh, bool handBrake);
    double TurningCircle();
    // The grip limit and the lean there.
    std::pair<double, double> GripAndLean();
    double CornerArticulation();
    double LaneChangeSettle();
    double BrakeTurnArticulation();
    double SteepestGrade();

    // --- what the manoeuvres are made of (tests use them too) ---
    // The truck at rest on the pad (or on a ramp of `grade` percent), in first gear, nothing held,
    // with or without the trailer behind it.
    void Reset(bool trailer = false, double grade = 0);
    // One frame with the keys held as given (the front-end's keyboard path).
    struct Keys {
        bool up = false, down = false, left = false, right = false, space = false;
    };
    void KeysFrame(Keys keys);
    // One frame with the driving input set directly (analogue pedals and wheel).
    void InputFrame(eng::DrivingInput input);
    double Now() const;
    double SpeedKmh() const;  // along the nose
    // Degrees between the truck's and the trailer's headings (0 without a trailer).
    double Articulation() const;
    double Roll() const;     // degrees the body leans, right side down positive
    double Heading() const;  // degrees from +z toward +x
    eng::Vector3 Position() const;
    // Full throttle until `kmh` (false when it never got there).
    bool AccelerateTo(double kmh, bool keys = false);
    eng::VehicleController& truck() const;
    eng::Rigidbody& body() const;

  private:
    eng::GameObject* TrailerObject() const;
    // The gameplay scene of the level, anew, its scenery off, the pad and the ramp added.
    void Enter();
    void PlaceRamp(double grade);

    HandlingSetup setup_;
    std::filesystem::path dataDir_;
    std::unique_ptr<GameRuntime> game_;
    std::unique_ptr<DrivingControls> controls_;
    eng::GameObject* truckObject_ = nullptr;
    eng::GameObject* ramp_ = nullptr;
    bool trailer_ = false;
    bool hitched_ = false;
    int truckCount_ = 0;
};

// The markdown table: one column per truck, one row per figure.
std::string HandlingTable(const std::vector<std::string>& trucks,
                          const std::vector<HandlingFigures>& figures);

}  // namespace app
