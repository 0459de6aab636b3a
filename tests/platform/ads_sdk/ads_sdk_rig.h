#pragma once
// An engine on a manual clock with a fresh ad network behind the SDK stand-in.
#include <gtest/gtest.h>

#include "platform/ads_sdk/ad_network.h"
#include "platform/ads_sdk/mobile_ads.h"
#include "platform/engine/engine.h"
#include "support/temp_dir.h"

namespace ads_sdk_test {

class SdkTest : public ::testing::Test {
  protected:
    SdkTest() {
        Net().Reset();
        Net().Configure(dir.path());
        eng::ads::MobileAds::SetRaiseAdEventsOnMainThread(true);
    }
    ~SdkTest() override { Net().Reset(); }

    static eng::ads::AdNetwork& Net() { return eng::ads::AdNetwork::Get(); }
    eng::ads::FormatSettings& Settings(eng::ads::AdFormat f) { return Net().settings().For(f); }

    void Frame(double dt = 1.0 / 60) {
        clock.Advance(dt);
        engine.Step();
    }
    // Frames at 60 per second until `seconds` of real time have passed.
    void Advance(double seconds) {
        const double end = clock.Now() + seconds - 1e-9;
        while (clock.Now() < end)
            Frame();
    }
    double Now() const { return engine.time().realtimeSinceStartup; }

    testing_support::TempDir dir;
    eng::ManualClock clock;
    eng::Engine engine{clock};
};

}  // namespace ads_sdk_test
