// Levels played through the shipped gameplay scene and the physics world: the truck is put in
// front of a prop or a zone, given speed, and the world is stepped.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "ads/admob_manager.h"
#include "ads/ads_controller.h"
#include "core/keys.h"
#include "frontend/pointer_router.h"
#include "frontend/ui_layout.h"
#include "level/game_manager.h"
#include "level/gp_manager.h"
#include "level/level_extras.h"
#include "level/vehicle_collision.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/platform.h"
#include "platform/engine/engine.h"
#include "platform/media/animator.h"
#include "platform/media/camera.h"
#include "platform/media/renderer.h"
#include "platform/physics/collider.h"
#include "platform/physics/hitch_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_input.h"
#include "services/analytics_events.h"
#include "support/game_fixture.h"

using namespace eng;

namespace {

// Drives the truck into props, zones and gates of a loaded level, and checks what the lives,
// panels, cameras, prefs and analytics look like afterwards. A typical test enters a level, uses
// Approach to place the truck and Until to step frames until an effect shows, then compares the
// returned game time with the expected delay. Timings allow 1.5 frames at 60 frames a second,
// about 0.025 s. The accessors look their object up on every call, so after a scene load they
// follow the current singletons, whereas a reference a test has kept does not.
class Gameplay : public testing_support::GameFixture {
  protected:
    GameObject& Vehicle() { return *Game_Manager::_Instance->Vehicle_Selected; }
    Vehicle_collision& Lives() { return *Vehicle().GetComponent<Vehicle_collision>(); }
    GP_Manager& Outcome() { return *GP_Manager::_Instance; }
    GameObject& Level(int n, const std::string& path) {
        // Levels are named with two digits, so 4 with path "LiftPlatform" looks up
        // "Levels/Level_04/LiftPlatform".
        char name[16];
        std::snprintf(name, sizeof name, "Level_%02d", n);
        return Find(std::string("Levels/") + name + "/" + path);
    }

    // Puts the truck `gap` units short of `target`, facing it, rolling toward it at `speed`.
    void Approach(const Vector3& target, float gap = 5, float speed = 6) {
        Vector3 from = Vehicle().transform().position();
        // Height is left out of the direction, so the truck starts level and its speed is purely
        // horizontal. With the truck at (0, 0, 0), a target at (0, 1, 20) and a gap of 5, it
        // starts at (0, 1, 15) and rolls along +z.
        Vector3 dir = Vector3(target.x - from.x, 0, target.z - from.z).normalized();
        // A truck already straight above or below the target gives no direction; forward stands
        // in, so the gap and the rotation still mean something.
        if (dir.sqrMagnitude() == 0) dir = Vector3::forward();
        // At the target's own height: the levels rise and fall, and the truck settles from there.
        Vector3 start = Vector3(target.x, target.y, target.z) - dir * gap;
        Vehicle().transform().SetPosition(start);
        Vehicle().transform().SetRotation(Quaternion::LookRotation(dir));
        // Replaces whatever velocity the last manoeuvre left, so consecutive approaches in one
        // test start alike.
        Vehicle().GetComponent<Rigidbody>()->SetVelocity(dir * speed);
    }
    // Frames until `done` holds (at most `limit` seconds); returns the game seconds it took.
    // Limited in real seconds of the session clock, so a paused game cannot hang the test.
    template <class F>
    double Until(F done, double limit = 5) {
        double t0 = engine().time().time;
        double r0 = engine().time().realtimeSinceStartup;
        while (!done()) {
            if (engine().time().realtimeSinceStartup - r0 > limit) {
                // ADD_FAILURE is not fatal: the test is marked failed, the loop ends, and the
                // lines after the call still run with the condition unmet.
                ADD_FAILURE() << "gave up after " << limit << " s";
                break;
            }
            Frames(1);
        }
        return engine().time().time - t0;
    }
    // Parses the saved file instead of asking the prefs in memory, so a value seen here has really
    // been flushed. An absent key reads as 0, which makes a stored 0 and a missing entry look the
    // same.
    int PrefOnDisk(const std::string& key) {
        std::ifstream in(game().prefs().File());
        nlohmann::json j = nlohmann::json::parse(in);
        return j["values"].contains(key) ? j["values"][key]["int"].get<int>() : 0;
    }
    // Searches the whole recorded list, so it proves that an event happened at some point, not
    // when or how often.
    bool EventLogged(const std::string& name) {
        for (const auto& e : AnalyticsService::Get().Events())
            if (e.name == name) return true;
        return false;
    }
};

TEST_F(Gameplay, PropHitCostsALifeAFifthOfASecondLaterAndTurnsItRedAndStill) {
    EnterLevel(0);
    GameObject& barrel = Level(0, "Props/Barrel_0");
    ASSERT_EQ(barrel.tag(), "Prob");
    EXPECT_EQ(Lives().currentLives, 5);
    Approach(barrel.transform().position());
    double contact = Until([&] { return barrel.tag() == "Untagged"; });
    EXPECT_LT(contact, 2.0);
    EXPECT_EQ(Lives().currentLives, 5) << "the life goes 0.3 s after the contact, not at once";
    auto* renderer = barrel.GetComponent<MeshRenderer>();
    EXPECT_EQ(renderer->displayedMaterial().color, Color(1, 0, 0, 1));
    // Another barrel shares the material and keeps its colour.
    EXPECT_NE(Level(0, "Props/Barrel_3").GetComponent<MeshRenderer>()->displayedMaterial().color,
              Color(1, 0, 0, 1));
    double lifeGone = Until([&] { return Lives().currentLives == 4; });
    EXPECT_NEAR(lifeGone, 0.3, 1.5 / 60);
    EXPECT_LT(barrel.GetComponent<Rigidbody>()->velocity().magnitude(), 0.5f) << "stopped where it got to";
    EXPECT_FALSE(barrel.GetComponent<Rigidbody>()->isKinematic) << "a body still, holding nothing";
    EXPECT_EQ(Game_Manager::_Instance->lifeText->text, "Lives: 4");
}

// Nothing a truck knocks holds it: driving on into a prop of each kind with the throttle held,
// the truck pushes it away and goes on; the prop costs one life.
TEST_F(Gameplay, APropTheTruckDrivesIntoIsPushedAsideAndHoldsNothing) {
    for (const char* kind : {"Barrel_", "Crate_", "Cone_"}) {
        SCOPED_TRACE(kind);
        EnterLevel(0);
        GameObject* prop = nullptr;
        for (Transform* t : Level(0, "Props").transform().children())
            if (t->gameObject().name().rfind(kind, 0) == 0)
                prop = &t->gameObject();  // the last, well down the road
        ASSERT_NE(prop, nullptr);
        // Along the road toward it, as driving by on the shoulder would (not across into the fence).
        const auto& way = Game_Manager::_Instance->Levels[0]->GetComponent<LevelRoute>()->waypoints;
        size_t near = 0;
        for (size_t i = 0; i + 1 < way.size(); ++i)
            if (Vector3::Distance(way[i]->position(), prop->transform().position()) <
                Vector3::Distance(way[near]->position(), prop->transform().position()))
                near = i;
        Vector3 along = way[near + 1]->position() - way[near]->position();
        along.y = 0;
        along = along.normalized();
        const Vector3 at = prop->transform().position();
        Vehicle().transform().SetPosition(Vector3(at.x, at.y, at.z) - along * 7);
        Vehicle().transform().SetRotation(Quaternion::LookRotation(along));
        Vehicle().GetComponent<Rigidbody>()->SetVelocity(along * 3);
        VehicleInput::Set({0.5f, 0, 0, false});
        const Vector3 from = Vehicle().transform().position();
        GameSeconds(4);
        VehicleInput::Reset();
        EXPECT_EQ(Lives().currentLives, 4) << "the prop cost its life, once";
        EXPECT_GT(Vector3::Distance(Vehicle().transform().position(), from), 14.0f)
            << "the truck went on past where the prop stood";
        auto* body = prop->GetComponentInChildren<Rigidbody>();
        ASSERT_NE(body, nullptr) << "every prop is a body that can be knocked away";
        EXPECT_FALSE(body->isKinematic);
    }
}

TEST_F(Gameplay, FiveHitsFailTheLevel) {
    EnterLevel(0);
    const char* props[] = {"Props/Barrel_0", "Props/Cone_2", "Props/Barrel_3", "Props/Cone_5",
                           "Props/Barrel_6"};
    int expected = 5;
    // Each round waits for the contact and then for the life it costs, before the truck is moved
    // to the next prop. That ties one life to one prop: the count runs 4, 3, 2, 1, 0 over the five
    // rounds.
    for (const char* p : props) {
        GameObject& prop = Level(0, p);
        Approach(prop.transform().position(), 4);
        Until([&] { return prop.tag() == "Untagged"; });
        --expected;
        Until([&] { return Lives().currentLives == expected; });
    }
    EXPECT_EQ(Lives().currentLives, 0);
    EXPECT_TRUE(Outcome().Failed_Panel->activeSelf());
    // The last life both opens the panel and stops time. Until still ends in such a state because
    // its limit runs on the session clock.
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(EventLogged("LEVEL FAILED FUNCTION CALLED"));
}

TEST_F(Gameplay, HitchingInLevelTwoGivesTrailerThreeAndAnInterstitial) {
    AddAdsFacade();
    EnterLevel(2);
    GameObject& zone = Level(2, "StandingTrailer/ConnectZone");
    Approach(zone.transform().position(), 6);
    // Hitching switches the whole truck object off for the cut scene, so its activeSelf marks both
    // the start and the end of the sequence.
    Until([&] { return !Vehicle().activeSelf(); });
    EXPECT_TRUE(Game_Manager::_Instance->cut_scene_lvl3->activeSelf());
    EXPECT_FALSE(Game_Manager::_Instance->rovo_camera->activeSelf());
    double back = Until([&] { return Vehicle().activeSelf(); }, 8);
    EXPECT_NEAR(back, 6.1, 1.5 / 60);
    Transform& trailer = *Vehicle().transform().Find("Trailer");
    // One trailer child may be on, and it is the one with index 3 for level 2. Checking every
    // child also catches a trailer left on from the scene's initial state.
    for (int i = 0; i < trailer.childCount(); ++i)
        EXPECT_EQ(trailer.GetChild(i)->gameObject().activeSelf(), i == 3) << "trailer child " << i;
    EXPECT_FALSE(Game_Manager::_Instance->cut_scene_lvl3->activeSelf());
    EXPECT_TRUE(Outcome().LoadingADS->activeSelf());
    // The ads SDK stand-in has had time to load one in the background; it goes on screen 1.5 s in.
    ASSERT_TRUE(AdsController::Instance->_admobManager->InterstitialReady(0));
    auto interstitials = [] {
        return eng::ads::AdNetwork::Get().ShowCount(eng::ads::AdFormat::Interstitial);
    };
    EXPECT_EQ(interstitials(), 0);
    // The request comes 1.5 s after the overlay goes up, so 1.6 s is just past it. The count was
    // read as 0 before, which shows that the ad did not open with the overlay.
    Seconds(1.6);
    EXPECT_EQ(interstitials(), 1);
    GameSeconds(1.5);  // the interstitial pauses the level while it shows
    EXPECT_FALSE(Outcome().LoadingADS->activeSelf());
}

TEST_F(Gameplay, TheLevelStandsStillUnderTheInterstitialAfterHitching) {
    AddAdsFacade();
    EnterLevel(2);
    GameObject& zone = Level(2, "StandingTrailer/ConnectZone");
    Approach(zone.transform().position(), 6);
    Until([&] { return !Vehicle().activeSelf(); });
    Until([&] { return Vehicle().activeSelf(); }, 8);
    auto& net = eng::ads::AdNetwork::Get();
    // The player keeps the throttle down all along.
    auto drive = [&](double seconds) {
        const double end = game().clock().Now() + seconds;
        while (game().clock().Now() < end) {
            eng::VehicleInput::Set({.throttle = 1});
            Frames(1);
        }
    };
    Until([&] {
        eng::VehicleInput::Set({.throttle = 1});
        return net.FullScreenShowing();
    });
    // The reference values are taken one frame after the ad is first seen on screen, so the exact
    // comparisons below start from inside the pause.
    Frames(1);
    const Vector3 at = Vehicle().transform().position();
    const double gameTime = engine().time().time;
    const int lives = Lives().currentLives;

    drive(3);
    ASSERT_TRUE(net.FullScreenShowing()) << "still on screen";
    EXPECT_EQ(Vehicle().transform().position(), at) << "the truck does not move under the ad";
    EXPECT_EQ(engine().time().time, gameTime) << "no game time passes under the ad";
    EXPECT_EQ(Lives().currentLives, lives);
    // Game time stops although the time scale still reads 1, so the ad's pause is separate from
    // the one the pause and failure panels make by setting the scale to 0.
    EXPECT_EQ(Time::timeScale(), 1) << "the game's own time scale is left alone";

    // The viewer closes it after its watch time, on real time; then the level runs on.
    Until([&] { return !net.FullScreenShowing(); }, 5);
    drive(1);
    // Movement and game time must both resume: about a second of driving has to give more than 0.5
    // units and 0.9 game seconds, which rules out a level that stays frozen after the ad.
    EXPECT_GT((Vehicle().transform().position() - at).magnitude(), 0.5f);
    EXPECT_GT(engine().time().time, gameTime + 0.9);
}

TEST_F(Gameplay, WoodZoneInLevelOneLoadsTheWood) {
    EnterLevel(1);
    GameObject& zone = Level(1, "WoodYard/WoodZone");
    GameObject& woods = Vehicle().transform().Find("Woods")->gameObject();
    Approach(zone.transform().position(), 6);
    Until([&] { return !zone.activeSelf(); });
    // Here the truck is held by making its body kinematic, while hitching switches the object off.
    // It has to be released once the wood is on, or it could not drive away.
    EXPECT_TRUE(Vehicle().GetComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(Game_Manager::_Instance->cut_scene_lvl2_woods->activeSelf());
    // The loading takes 15.1 game seconds, so the default limit of 5 would give up early; 20
    // leaves room.
    double loaded = Until([&] { return woods.activeSelf(); }, 20);
    EXPECT_NEAR(loaded, 15.1, 1.5 / 60);
    EXPECT_FALSE(Vehicle().GetComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(Game_Manager::_Instance->rovo_camera->activeSelf());
}

TEST_F(Gameplay, LiftCarriesTheTruckForTwoSeconds) {
    EnterLevel(4);
    GameObject& lift = Level(4, "LiftPlatform");
    // The zone sits on the far end of the deck; roll up to it and hold the brake once aboard, so
    // the deck carries the truck rather than sliding away under free-rolling wheels.
    Collider* zone = nullptr;
    for (Collider* c : lift.GetComponents<Collider>())
        if (c->isTrigger) zone = c;
    ASSERT_NE(zone, nullptr);
    Approach(lift.transform().TransformPoint(zone->center), 6, 4);
    Until([&] { return Vehicle().transform().parent() == &lift.transform(); });
    VehicleInput::Set({0, 0, 1, false});
    Vector3 boarded = Vehicle().transform().position();
    double carried = Until([&] { return Vehicle().transform().parent() == nullptr; }, 4);
    EXPECT_NEAR(carried, 2.0, 1.5 / 60);
    // Half way through the deck's four seconds, eased in and out: half way up and along.
    EXPECT_GT(Vehicle().transform().position().y, 0.6f) << "and raised it from the road (y 0)";
    EXPECT_GT(Vector3::Distance(Vehicle().transform().position(), boarded), 4.0f)
        << "the platform moved it along";
    GameSeconds(2.5);
    VehicleInput::Reset();
    EXPECT_GT(Vehicle().transform().position().y, 1.2f) << "raised by about 1.5 m once the deck stands";
    EXPECT_GT(Vector3::Distance(Vehicle().transform().position(), boarded), 8.0f) << "and about 12 m along";
}

// The deck carries the truck the same way at any frame rate: at 10 fps it used to jump a frame's
// worth in one physics step and slide out from under the truck.
TEST_F(Gameplay, LiftCarriesTheTruckWithoutSlippingAtLowAndHighFrameRates) {
    for (double fps : {10.0, 20.0, 144.0}) {
        SCOPED_TRACE(fps);
        game_.reset();
        app::RuntimeOptions options = SessionOptions(dir_.path());
        options.fps = fps;
        game_ = std::make_unique<app::GameRuntime>(options);
        EnterLevel(4);
        GameObject& lift = Level(4, "LiftPlatform");
        Collider* zone = nullptr;
        for (Collider* c : lift.GetComponents<Collider>())
            if (c->isTrigger) zone = c;
        ASSERT_NE(zone, nullptr);
        // Put down at rest in the zone, brake held: only the deck moves it.
        // Its nose in the zone at the deck's far end, all of it aboard.
        Vehicle().transform().SetPosition(lift.transform().TransformPoint({0, 0.3f, zone->center.z - 3.8f}));
        Vehicle().transform().SetRotation(lift.transform().rotation());
        Vehicle().GetComponent<Rigidbody>()->SetVelocity({});
        VehicleInput::Set({0, 0, 1, false});
        GameSeconds(0.1);
        const Vector3 boarded = Vehicle().transform().position();
        const Vector3 deckFrom = lift.transform().position();
        const Animator& anim = *lift.GetComponent<Animator>();
        Until([&] { return anim.motionTime() >= anim.motionPeriod + 0.5; }, 8);
        VehicleInput::Reset();
        const Vector3 truckMoved = Vehicle().transform().position() - boarded;
        const Vector3 deckMoved = lift.transform().position() - deckFrom;
        EXPECT_NEAR(deckMoved.magnitude(), std::sqrt(12.0f * 12.0f + 1.5f * 1.5f), 0.05f);
        EXPECT_LT((truckMoved - deckMoved).magnitude(), 0.6f)
            << "the truck moved " << truckMoved.ToString() << " with a deck that moved "
            << deckMoved.ToString();
        EXPECT_GT(Vector3::Dot(Vehicle().transform().up(), Vector3::up()), 0.95f) << "on its wheels";
    }
}

TEST_F(Gameplay, HitchedTrailerIsARealTrailerThatSwingsBehind) {
    EnterLevel(0);
    GameObject& zone = Level(0, "StandingTrailer/ConnectZone");
    Approach(zone.transform().position(), 6, 4);
    Until([&] { return !Vehicle().activeSelf(); });
    Until([&] { return Vehicle().activeSelf(); }, 8);  // after the 6.1 s cut scene
    GameObject& trailer = Vehicle().transform().Find("Trailer/Trailer_0")->gameObject();  // level 0's
    ASSERT_TRUE(trailer.activeInHierarchy());
    auto* hitch = trailer.GetComponent<HitchJoint>();
    ASSERT_NE(hitch, nullptr);
    Frames(2);
    EXPECT_TRUE(hitch->connected());
    // Drive on and turn hard: the trailer follows on its hitch and comes round later than the truck.
    VehicleInput::Set({1, 0, 0, false});
    Seconds(3);
    VehicleInput::Set({0.6f, 1, 0, false});
    float widest = 0;
    for (int i = 0; i < 90; ++i) {
        Frames(1);
        float truckYaw = Vehicle().transform().eulerAngles().y;
        float trailerYaw = trailer.transform().eulerAngles().y;
        // The remainder folds the difference into -180 to 180 degrees. With the truck at 350 and
        // the trailer at 10 the raw difference is 340, which becomes -20 and counts as 20.
        float gap = std::fabs(std::remainder(truckYaw - trailerYaw, 360.0f));
        widest = std::max(widest, gap);
    }
    VehicleInput::Reset();
    EXPECT_GT(widest, 10.0f) << "the trailer swings, it is not bolted on";
    // Each anchor is in its own body's local space, the pin in the truck's and the bar in the
    // trailer's. In world space the two must nearly coincide even after the hard turn.
    const Vector3 pin = Vehicle().transform().TransformPoint(hitch->connectedAnchor);
    const Vector3 bar = trailer.transform().TransformPoint(hitch->anchor);
    EXPECT_LT(Vector3::Distance(pin, bar), 0.2f) << "and it stays on the hitch";
}

// The hitched trailer is part of the vehicle: what it touches counts as the truck touching it,
// once for the whole vehicle.
class HitchedGameplay : public Gameplay {
  protected:
    GameObject& Hitch() {
        EnterLevel(0);
        GameObject& zone = Level(0, "StandingTrailer/ConnectZone");
        Approach(zone.transform().position(), 6, 4);
        Until([&] { return !Vehicle().activeSelf(); });
        Until([&] { return Vehicle().activeSelf(); }, 8);
        GameObject& trailer = Vehicle().transform().Find("Trailer/Trailer_0")->gameObject();
        Frames(5);
        EXPECT_TRUE(trailer.GetComponent<HitchJoint>()->connected());
        return trailer;
    }
    // Puts `thing` against the trailer's side, at the trailer's height, `along` from its middle,
    // and lets a few steps run.
    void AgainstTheTrailer(GameObject& thing, GameObject& trailer, float out, float along = 0) {
        thing.transform().SetPosition(trailer.transform().TransformPoint({out, 1.2f, along}));
        if (auto* rb = thing.GetComponent<Rigidbody>()) rb->SetVelocity({});
        Frames(30);  // a failure stops game time: frames, not game seconds
    }
    int Failures() {
        int n = 0;
        for (const auto& e : AnalyticsService::Get().Events())
            n += e.name == analytics_events::kLevelFailed;
        return n;
    }
};

TEST_F(HitchedGameplay, AFatalRockAgainstTheTrailerFailsTheLevel) {
    GameObject& trailer = Hitch();
    ASSERT_FALSE(Outcome().Failed_Panel->activeSelf());
    GameObject& rock = Level(0, "Obstacles/Rock_0");
    ASSERT_EQ(rock.tag(), "Failed");
    AgainstTheTrailer(rock, trailer, 2.2f);  // by the trailer's middle, far from the truck
    EXPECT_TRUE(Outcome().Failed_Panel->activeSelf()) << "the trailer touched a fatal rock";
}

TEST_F(HitchedGameplay, ARockTouchingTruckAndTrailerIsOneContactOfTheVehicle) {
    GameObject& trailer = Hitch();
    const int before = Failures();
    // By the hitch: the rock stands in the trailer's nose and the truck's tail at once.
    GameObject& rock = Level(0, "Obstacles/Rock_0");
    AgainstTheTrailer(rock, trailer, 2.2f, trailer.GetComponent<HitchJoint>()->anchor.z);
    EXPECT_TRUE(Outcome().Failed_Panel->activeSelf());
    EXPECT_EQ(Failures() - before, 1) << "one failure for the vehicle, not one per body";
}

TEST_F(HitchedGameplay, APropTheTrailerKnocksCostsALife) {
    GameObject& trailer = Hitch();
    GameObject& barrel = Level(0, "Props/Barrel_0");
    ASSERT_EQ(barrel.tag(), "Prob");
    const int lives = Lives().currentLives;
    AgainstTheTrailer(barrel, trailer, 1.6f);
    EXPECT_EQ(barrel.tag(), "Untagged") << "the trailer's touch counted";
    EXPECT_EQ(Lives().currentLives, lives - 1);
}

TEST_F(Gameplay, DashboardShowsSpeedInKmhAndTheGear) {
    EnterLevel(7);  // a straight start with no trailer to hitch
    Text& speed = *Find("Rovo_convas/SpeedLabel").GetComponent<Text>();
    Text& gear = *Find("Rovo_convas/GearLabel").GetComponent<Text>();
    Frames(2);
    EXPECT_EQ(speed.text, "0 km/h");
    EXPECT_EQ(gear.text, "1");
    VehicleInput::Set({1, 0, 0, false});
    Seconds(4);
    ASSERT_NE(VehicleController::Player(), nullptr);
    VehicleController& truck = *VehicleController::Player();
    const float kmh = truck.speedKmh();
    // Without this floor a truck that never moved would match its own "0 km/h" label and the
    // comparison below would prove nothing.
    ASSERT_GT(kmh, 20.0f);
    // The label shows the rounded speed, so 47.6 must read "48 km/h" and not "47 km/h".
    EXPECT_EQ(speed.text, std::to_string(static_cast<int>(std::lround(kmh))) + " km/h");
    EXPECT_EQ(gear.text, truck.gearLabel());
    EXPECT_NE(gear.text, "1") << "the box has shifted up by now";
    // Four seconds of braking take the speed off before reverse is chosen with the on-screen
    // button.
    VehicleInput::Set({0, 0, 1, false});
    Seconds(4);
    Find("Rovo_convas/Gear_R").GetComponent<Button>()->Press();
    Seconds(1);
    EXPECT_EQ(gear.text, "R");
    VehicleInput::Reset();
}

TEST_F(Gameplay, FinishWithEndSequenceCompletesAfterElevenSecondsAndSavesProgress) {
    Start();
    // The starting values are stored before the level is entered. Level 0 pays 100, so 40 points
    // become 140, and finishing the first level with the counter at 1 raises it to 2.
    PlayerPrefs::SetInt(keys::kMode1, 1);
    PlayerPrefs::SetInt(keys::kPoints, 40);
    PlayerPrefs::Save();
    EnterLevel(0);
    GameObject& finish = Level(0, "FinishZone");
    Approach(finish.transform().position(), 6);
    Until([&] { return finish.tag() == "Untagged"; });
    EXPECT_TRUE(Vehicle().GetComponent<Rigidbody>()->isKinematic);
    // The panel opens 11.1 game seconds after the zone is touched, while the end sequence plays;
    // the limit of 13 covers that wait.
    double done = Until([&] { return Outcome().Complete_Panel->activeSelf(); }, 13);
    EXPECT_NEAR(done, 11.1, 1.5 / 60);
    EXPECT_TRUE(Level(0, "EndSequence").activeSelf());
    // Written and flushed by the completion itself.
    EXPECT_EQ(PrefOnDisk("Level1"), 1);
    EXPECT_EQ(PrefOnDisk("Points"), 140);
    EXPECT_EQ(PrefOnDisk("Mode1"), 2);
    EXPECT_EQ(Outcome().points_text->text, "100");
    EXPECT_EQ(Outcome().Total_Points_text->text, "140");
    EXPECT_TRUE(EventLogged("LEVEL COMPLETE FUNCTION CALLED"));
}

TEST_F(Gameplay, NextButtonWritesNextLevelAndLoadsTheMenu) {
    EnterLevel(0);
    // Completion is called directly, since this test is about the button and not the drive to the
    // finish.
    Outcome().Complete();
    Frames(1);
    Find("HUD/Complete_Panel/Next").GetComponent<Button>()->Press();
    EXPECT_EQ(engine().activeScene()->buildIndex(), 2) << "the load waits for the end of the frame";
    // The flag is on disk before the scene changes, so the menu can rely on it when it loads.
    EXPECT_EQ(PrefOnDisk(keys::kNextLevel), 1);
    Frames(1);
    EXPECT_EQ(engine().activeScene()->buildIndex(), 1);
    EXPECT_TRUE(EventLogged("USER CLICKED NEXT BUTTON"));
}

TEST_F(Gameplay, HomeFromPauseLoadsTheMenuAfterOneAndAHalfRealSeconds) {
    EnterLevel(0);
    Find("HUD/PauseButton").GetComponent<Button>()->Press();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Frames(1);  // the pause panel takes taps once it has been seen
    Find("HUD/Pause_Panel/Home").GetComponent<Button>()->Press();
    EXPECT_FALSE(Game_Manager::_Instance->rovo_camera->activeSelf());
    Seconds(1.4);
    EXPECT_EQ(engine().activeScene()->buildIndex(), 2);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Seconds(0.15);
    EXPECT_EQ(engine().activeScene()->buildIndex(), 1);
}

TEST_F(Gameplay, GuideArrowsAdvanceAsTheGatesArePassed) {
    EnterLevel(0);
    GameObject& gate0 = Level(0, "Checkpoints/Checkpoint_0");
    GameObject& gate1 = Level(0, "Checkpoints/Checkpoint_1");
    GameObject& arrow0 = Level(0, "GuideArrows/Arrow_0");
    GameObject& arrow1 = Level(0, "GuideArrows/Arrow_1");
    ASSERT_TRUE(gate0.activeSelf());
    ASSERT_TRUE(arrow0.activeSelf());
    ASSERT_FALSE(arrow1.activeSelf());
    // Only the first gate and its arrow are on at the start; passing one gate must swap both
    // pairs, which is why the opening state is asserted first.
    Approach(gate0.transform().position(), 6);
    // The gate's own sequence call deactivates it; its arrow still moves on.
    Until([&] { return !gate0.activeSelf(); });
    EXPECT_TRUE(gate1.activeSelf());
    EXPECT_FALSE(arrow0.activeSelf());
    EXPECT_TRUE(arrow1.activeSelf());
}

TEST_F(Gameplay, AnEnemyHazardCostsOneLifePerEntryWithBothCollidersOn) {
    EnterLevel(13);
    ASSERT_TRUE(Vehicle().GetComponent<BoxCollider>()->enabled()) << "the second mode switches it on";
    GameObject& hammer = Level(13, "SwingingHazard/Hammer");
    // Held still, so the truck meets it where it is.
    hammer.transform().parent()->gameObject().GetComponent<Animator>()->SetEnabled(false);
    Approach(hammer.transform().position(), 6, 4);
    Until([&] { return Lives().currentLives < 5; });
    // On until the body collider is in the hammer too, then stopped there.
    Seconds(0.5);
    Vehicle().GetComponent<Rigidbody>()->SetVelocity(Vector3::zero());
    Seconds(1);
    EXPECT_EQ(Lives().currentLives, 4);
}

TEST_F(Gameplay, AFailureUnderTheLoadingOverlayLeavesThePanelToThePlayer) {
    AddAdsFacade();
    EnterLevel(2);
    GameObject& zone = Level(2, "StandingTrailer/ConnectZone");
    Approach(zone.transform().position(), 6);
    Until([&] { return !Vehicle().activeSelf(); });
    Until([&] { return Vehicle().activeSelf(); }, 8);
    ASSERT_TRUE(Outcome().LoadingADS->activeSelf());
    Seconds(0.5);
    // Fails the level 0.5 s into the overlay, before the interstitial is due at 1.5 s and before
    // the overlay would have ended by itself at 3 s.
    Outcome().Faild();
    Frames(2);
    EXPECT_FALSE(Outcome().LoadingADS->activeSelf());
    // Real seconds go by (game time stands still): the overlay stays down and the panel's buttons
    // are what a tap finds.
    for (int i = 0; i < 5; ++i)
        game().RunFrames(60);
    EXPECT_FALSE(Outcome().LoadingADS->activeSelf());
    const int w = 1280, h = 720;
    const auto widgets = app::UiLayout(w, h).Collect(engine());
    for (const char* path : {"HUD/Failed_Panel/Home", "HUD/Failed_Panel/Restart"}) {
        // Taps the middle of the button, as a player would: a rectangle at (100, 200) sized 80 by
        // 40 is hit at (140, 220). The widget found there must hand the tap to this very object,
        // so an overlay on top fails the comparison.
        const app::ScreenRect r = ScreenRectOf(Find(path), w, h);
        GameObject* hit = app::HitWidget(widgets, {r.x + r.w / 2, r.y + r.h / 2});
        EXPECT_EQ(hit ? app::PointerHandler(*hit) : nullptr, &Find(path)) << path;
    }
}

TEST_F(Gameplay, EveryOutcomePanelTakesItsTapsOverTheLoadingOverlay) {
    EnterLevel(0);
    Outcome().LoadingADS->SetActive(true);
    const int w = 1280, h = 720;
    for (const char* panel : {"HUD/Complete_Panel", "HUD/Failed_Panel", "HUD/Pause_Panel"}) {
        SCOPED_TRACE(panel);
        GameObject& p = Find(panel);
        p.SetActive(true);
        // Collected after the panel is switched on, because the layout has to contain the panel
        // now under test.
        const auto widgets = app::UiLayout(w, h).Collect(engine());
        for (Transform* child : p.transform().children()) {
            if (!child->gameObject().GetComponent<Button>()) continue;
            const app::ScreenRect r = ScreenRectOf(child->gameObject(), w, h);
            GameObject* hit = app::HitWidget(widgets, {r.x + r.w / 2, r.y + r.h / 2});
            EXPECT_EQ(hit ? app::PointerHandler(*hit) : nullptr, &child->gameObject()) << child->name();
        }
        // Closed again before the next turn, or this panel could cover the next one and take its
        // taps.
        p.SetActive(false);
    }
}

TEST_F(Gameplay, ABrakeHeldIntoACutSceneIsLetGo) {
    EnterLevel(1);
    GameObject& zone = Level(1, "WoodYard/WoodZone");
    auto* pedal = Find("Rovo_convas/BrakeButton").GetComponent<EventTrigger>();
    Rigidbody& body = *Vehicle().GetComponent<Rigidbody>();
    // The short gap matters: the held brake raises the drag from 0.05 to 5, and the truck still
    // has to roll into the zone.
    Approach(zone.transform().position(), 3, 6);
    pedal->PointerDown();  // and held
    ASSERT_EQ(body.drag, 5.0f);
    // No pointer-up is ever sent. The cut scene itself has to restore the drag, and it must stay
    // restored when the driving controls come back.
    Until([&] { return !zone.activeSelf(); });
    EXPECT_EQ(body.drag, 0.05f);
    Until([&] { return Game_Manager::_Instance->Rovo_convas->activeSelf(); }, 20);
    EXPECT_EQ(body.drag, 0.05f);
    EXPECT_EQ(body.angularDrag, 0.1f);
}

TEST_F(Gameplay, ImpactsGiveFeedbackOnlyWhereCollisionEffectsIsOn) {
    struct Case {
        int level;
        bool feedback;
    };
    // The same impact is played in a level without the effects and in one with them, so the first
    // case shows that the tag change alone does not bring vibration or shake.
    for (Case c : {Case{0, false}, Case{12, true}}) {
        SCOPED_TRACE(c.level);
        EnterLevel(c.level);
        auto* vibrator = dynamic_cast<eng::FakeVibrator*>(&eng::Platform::Vibration());
        ASSERT_NE(vibrator, nullptr);
        const int before = vibrator->calls;
        Transform& camera = Camera::main()->transform();
        const Vector3 rest = camera.localPosition();
        GameObject& prop = Level(c.level, "Props/Barrel_0");
        Approach(prop.transform().position(), 4, 8);
        bool shaken = false;
        Until([&] {
            // The camera is sampled on every frame and the result kept, since a shake can bring it
            // back to its rest position between two looks. One more frame after the contact
            // catches a shake that starts a frame late.
            shaken = shaken || !(camera.localPosition() == rest);
            return prop.tag() == "Untagged";
        });
        Frames(1);
        shaken = shaken || !(camera.localPosition() == rest);
        EXPECT_EQ(vibrator->calls > before, c.feedback);
        EXPECT_EQ(shaken, c.feedback);
    }
}

TEST_F(Gameplay, AShakeEndsAndImpactEffectsGoWhenAFailureStopsTime) {
    EnterLevel(12);
    Transform& camera = Camera::main()->transform();
    const Vector3 rest = camera.localPosition();
    // With a single life left, one hit fails the level and stops time while the shake and the
    // effects have only just begun.
    Lives().currentLives = 1;
    GameObject& prop = Level(12, "Props/Cone_2");  // no body of its own: the life goes at once
    Approach(prop.transform().position(), 4, 30);
    Until([&] { return Outcome().Failed_Panel->activeSelf(); });
    ASSERT_EQ(Time::timeScale(), 0.0f);
    auto effects = [&] {
        int n = 0;
        // Only root objects are counted, by a part of their name, so an effect attached below
        // another object would not show up here.
        for (GameObject* go : engine().activeScene()->rootObjects())
            if (go->name().find("HitEffect") != std::string::npos) ++n;
        return n;
    };
    EXPECT_GT(effects(), 0);
    // Game time is at 0, so the shake and the effects can end only on real time. A version timed
    // in game seconds would leave the camera off its rest position and the effects in the scene.
    game().RunFrames(120);  // two real seconds
    EXPECT_EQ(camera.localPosition(), rest);
    EXPECT_EQ(effects(), 0);
}

}  // namespace

namespace {

// Every level starts with the truck at rest on a level stretch of road: set down, it stands
// square and stays where it was put with nothing pressed. The props stand where the level put
// them, on sloping shoulders too, until something touches them.
TEST_F(Gameplay, EveryLevelStartsWithTheTruckAtRestOnTheLevel) {
    for (int level = 0; level < 20; ++level) {
        SCOPED_TRACE(level);
        EnterLevel(level, level % 5);
        std::vector<std::pair<Rigidbody*, Vector3>> props;
        char name[16];
        std::snprintf(name, sizeof name, "Level_%02d", level);
        for (Rigidbody* rb :
             Find(std::string("Levels/") + name + "/Props").GetComponentsInChildren<Rigidbody>())
            props.emplace_back(rb, rb->transform().position());
        ASSERT_GE(props.size(), 2u);
        GameSeconds(1);
        const Vector3 settled = Vehicle().transform().position();
        GameSeconds(4);
        for (const auto& [rb, at] : props)
            EXPECT_LT(Vector3::Distance(rb->transform().position(), at), 0.02f)
                << rb->gameObject().name() << " moved from " << at.ToString() << " to "
                << rb->transform().position().ToString();
        EXPECT_LT(std::fabs(Vehicle().transform().forward().y), 0.01f)
            << "nose " << Vehicle().transform().forward().ToString() << ": not on the level";
        EXPECT_LT(Vector3::Distance(Vehicle().transform().position(), settled), 0.05f)
            << "rolled from " << settled.ToString() << " to " << Vehicle().transform().position().ToString();
    }
}

}  // namespace
