// The garage's bars: each truck's four figures worked out here from the design file, as shares of
// the best of the five, are the fills the shipped menu scene shows.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>

#include "menu_rig.h"
#include "platform/engine/scene_file.h"
#include "platform/ui/widgets.h"

using namespace eng;

namespace {

// data/design/trucks.jsonc: JSON whose whole lines starting with // are comments.
nlohmann::json DesignTrucks() {
    std::ifstream in(std::filesystem::path(TRUCK_SOURCE_DIR) / "data/design/trucks.jsonc");
    std::stringstream text;
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find_first_not_of(" \t");
        text << (first != std::string::npos && line.compare(first, 2, "//") == 0 ? "" : line) << '\n';
    }
    return nlohmann::json::parse(text.str()).at("trucks");
}

constexpr std::array<const char*, 4> kBars = {"AccelerationBar", "TopSpeedBar", "HandlingBar",
                                              "PullingPowerBar"};

// Acceleration (kW per tonne at the torque peak), top speed (m/s), handling (tan lock / wheelbase,
// 1/m), pulling power (first-gear pull at the tyres over the weight).
std::array<double, 4> Figures(const nlohmann::json& t) {
    const auto& e = t.at("engine");
    const auto& look = t.at("look");
    const double mass = t.at("mass");
    const double torque = e.at("maxEngineTorque");
    const double kw = torque * e.at("peakTorqueRpm").get<double>() * 2 * std::numbers::pi / 60 / 1000;
    const double pull = torque * e.at("gearRatios").at(0).get<double>() * e.at("finalDrive").get<double>() /
                        look.at("wheelRadius").get<double>();
    return {kw / (mass / 1000), e.at("maxSpeed").get<double>(),
            std::tan(e.at("maxSteerAngle").get<double>() * std::numbers::pi / 180) /
                look.at("wheelbase").get<double>(),
            pull / (mass * 9.81)};
}

class GarageBars : public menu_test::MenuSession {
  protected:
    void SetUp() override {
        MenuSession::SetUp();
        SceneLoader loader(std::filesystem::path(TRUCK_SOURCE_DIR) / "data");
        scene = loader.Load("scenes/menu.json", "Menu", 1);
        for (const auto& go : scene->objects())
            if (auto* m = go->GetComponent<Main_Menu>()) menu = m;
        ASSERT_NE(menu, nullptr);
    }
    float Fill(size_t truck, const char* bar) const {
        const Transform* t = menu->Vehicle_Spec.at(truck)->transform().Find(bar);
        if (!t || !t->gameObject().GetComponent<Image>()) {
            ADD_FAILURE() << "truck " << truck << " has no " << bar;
            return -1;
        }
        return t->gameObject().GetComponent<Image>()->fillAmount();
    }
    std::unique_ptr<Scene> scene;
    Main_Menu* menu = nullptr;
};

TEST_F(GarageBars, EachFillIsTheTrucksFigureOverTheBestOfTheFive) {
    const auto trucks = DesignTrucks();
    ASSERT_EQ(menu->Vehicle_Spec.size(), trucks.size());
    std::vector<std::array<double, 4>> figures;
    for (const auto& t : trucks)
        figures.push_back(Figures(t));
    for (size_t b = 0; b < kBars.size(); ++b) {
        double best = 0;
        for (const auto& f : figures)
            best = std::max(best, f[b]);
        for (size_t i = 0; i < trucks.size(); ++i) {
            SCOPED_TRACE(std::string(kBars[b]) + " of " + trucks[i].at("name").get<std::string>());
            EXPECT_NEAR(Fill(i, kBars[b]), figures[i][b] / best, 0.001);
        }
        // Some truck is the best and fills its bar; the bars tell the trucks apart.
        float most = 0, least = 1;
        for (size_t i = 0; i < trucks.size(); ++i)
            most = std::max(most, Fill(i, kBars[b])), least = std::min(least, Fill(i, kBars[b]));
        EXPECT_FLOAT_EQ(most, 1.0f) << kBars[b];
        EXPECT_LT(least, 0.9f) << kBars[b];
    }
}

// The measured handling table: Rover is the quickest 0-50 km/h and turns the tightest circle;
// Goliath is the fastest.
TEST_F(GarageBars, OrderAgreesWithTheMeasuredHandlingTable) {
    const size_t rover = 0, goliath = menu->Vehicle_Spec.size() - 1;
    ASSERT_EQ(menu->Vehicle_Spec[rover]->name(), "Rover_Spec");
    ASSERT_EQ(menu->Vehicle_Spec[goliath]->name(), "Goliath_Spec");
    for (size_t i = 0; i < menu->Vehicle_Spec.size(); ++i) {
        SCOPED_TRACE(i);
        if (i != rover) {
            EXPECT_GT(Fill(rover, "AccelerationBar"), Fill(i, "AccelerationBar"));
        }
        if (i != rover) {
            EXPECT_GT(Fill(rover, "HandlingBar"), Fill(i, "HandlingBar"));
        }
        if (i != goliath) {
            EXPECT_GT(Fill(goliath, "TopSpeedBar"), Fill(i, "TopSpeedBar"));
        }
    }
}

}  // namespace
