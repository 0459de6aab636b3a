// An ad countdown over a level that fails: the failure stops time for good, whether it comes
// during the count or before it. The truck is driven into the shipped level 0's props until its
// lives run out.
#include <gtest/gtest.h>

#include "ads/ads_controller.h"
#include "level/game_manager.h"
#include "level/gp_manager.h"
#include "level/vehicle_collision.h"
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"
#include "support/game_fixture.h"

using namespace eng;

namespace {

class CountdownInALevel : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        AddAdsFacade();
        EnterLevel(0);
        // A count that leaves the game running, so the truck can fail under it.
        Ads()._LoadingAdStuff.PauseTimeScale = false;
    }
    AdsController& Ads() { return *AdsController::Instance; }
    GameObject& Vehicle() { return *Game_Manager::_Instance->Vehicle_Selected; }
    int Lives() { return Vehicle().GetComponent<Vehicle_collision>()->currentLives; }
    GameObject& Prop(const std::string& name) { return Find("Levels/Level_00/Props/" + name); }

    void Approach(const Vector3& target) {
        const Vector3 from = Vehicle().transform().position();
        Vector3 dir = Vector3(target.x - from.x, 0, target.z - from.z).normalized();
        if (dir.sqrMagnitude() == 0) dir = Vector3::forward();
        // At the target's own height: the levels rise and fall, and the truck settles from there.
        Vehicle().transform().SetPosition(Vector3(target.x, target.y, target.z) - dir * 4.0f);
        Vehicle().transform().SetRotation(Quaternion::LookRotation(dir));
        Vehicle().GetComponent<Rigidbody>()->SetVelocity(dir * 6.0f);
    }
    // Frames until `done` holds, at most `limit` real seconds.
    template <class F>
    void Until(F done, double limit = 5) {
        const double r0 = engine().time().realtimeSinceStartup;
        while (!done()) {
            ASSERT_LT(engine().time().realtimeSinceStartup - r0, limit) << "gave up";
            Frames(1);
        }
    }
    // Drives into the props one by one until the lives are gone.
    void FailByHits() {
        for (const char* p : {"Barrel_0", "Cone_2", "Barrel_3", "Cone_5", "Barrel_6"}) {
            GameObject& prop = Prop(p);
            const int before = Lives();
            Approach(prop.transform().position());
            Until([&] { return prop.tag() == "Untagged"; });
            Until([&] { return Lives() == before - 1; });
        }
        ASSERT_EQ(Lives(), 0);
        ASSERT_TRUE(GP_Manager::_Instance->failed());
    }
};

TEST_F(CountdownInALevel, ALevelThatFailsDuringTheCountStaysFailedAfterIt) {
    Ads()._LoadingAdStuff._CountdownTime = 30;
    Ads().ShowInterstitialAd_Loading_All();
    FailByHits();
    ASSERT_EQ(Time::timeScale(), 0.0f);
    Frames(31 * 60);  // the count runs out in real time
    EXPECT_EQ(Time::timeScale(), 0.0f) << "the count's end un-froze the failed level";
    EXPECT_TRUE(GP_Manager::_Instance->Failed_Panel->activeSelf());
}

TEST_F(CountdownInALevel, ACountAfterAFailureLeavesTheLevelFrozen) {
    FailByHits();
    const double gameTime = engine().time().time;
    Ads()._LoadingAdStuff._CountdownTime = 2;
    Ads().ShowInterstitialAd_Loading_Admob();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Frames(3 * 60);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(engine().time().time, gameTime) << "the failed level ran on";
}

}  // namespace
