// The trucks' handling as a driver meets it, measured on the proving ground: every figure of every
// truck within its range in both modes and at 30, 60 and 120 fps; and five characters, not one
// truck five times: no truck best on every row, a dearer truck better than a cheaper one on more
// rows than it is worse, the same order in the second mode (where every engine gives 400 N·m),
// and no row (but the brakes, which are the same on purpose) where all five are within 5 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "harness/handling_rig.h"
#include "platform/physics/rigidbody.h"

namespace {

using app::HandlingFigures;
using app::HandlingRow;

struct Range {
    double min, max;
};

// What a truck game's driver expects, and what keeps the game forgiving.
const std::map<std::string, Range> kRanges = {
    {"zeroTo50", {2.5, 9}},
    {"topSpeed", {50, 95}},
    {"coastDown", {20, 40}},  // in gear, off the pedals
    {"handBrake50", {1, 5}},  // the hand-brake's heavy drag: a short, hard stop
    {"serviceBrake50", {12, 25}},
    {"handBrake30", {0.5, 3}},
    {"serviceBrake30", {4, 10}},
    {"turningCircle", {12, 16}},  // at walking pace
    {"gripLimit", {0.6, 1.1}},
    {"leanAtFullLock", {2, 12}},  // visible, and nothing rolls over on the flat
    {"cornerArticulation", {0, 60}},
    {"laneChangeSettle", {0, 3}},
    {"brakeTurnArticulation", {0, 60}},  // braking in a turn folds the trailer no further than this
    {"steepestGrade", {25, 100}},        // every level's climbs, with room to spare
};

bool IsBrakeRow(const HandlingRow& row) {
    return std::string(row.key).find("Brake") != std::string::npos;
}

HandlingFigures Measure(int truck, int mode, double fps) {
    app::HandlingSetup s;
    s.truck = truck;
    s.mode = mode;
    s.fps = fps;
    app::HandlingRig rig(s);
    return rig.MeasureAll();
}

int TruckCount() {
    app::HandlingRig rig(app::HandlingSetup{});
    return rig.truckCount();
}

struct Case {
    int truck, mode, fps;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << "truck " << c.truck << ", mode " << c.mode << ", " << c.fps << " fps";
}

std::string Name(const ::testing::TestParamInfo<Case>& info) {
    return "Truck" + std::to_string(info.param.truck) + "_Mode" + std::to_string(info.param.mode) + "_" +
           std::to_string(info.param.fps) + "fps";
}

std::vector<Case> Cases() {
    std::vector<Case> out;
    const int trucks = TruckCount();
    for (int t = 0; t < trucks; ++t)
        for (int mode : {1, 2})
            for (int fps : {30, 60, 120})
                out.push_back({t, mode, fps});
    return out;
}

class HandlingFiguresInRange : public ::testing::TestWithParam<Case> {};

TEST_P(HandlingFiguresInRange, EveryFigure) {
    const Case& c = GetParam();
    const HandlingFigures f = Measure(c.truck, c.mode, c.fps);
    for (const HandlingRow& row : app::HandlingRows()) {
        Range r = kRanges.at(row.key);
        // The second mode's levels grow the truck by a tenth, and its turning circle with it.
        if (c.mode == 2 && std::string(row.key) == "turningCircle") r = {r.min * 1.1, r.max * 1.1};
        const double v = f.*row.member;
        RecordProperty(row.key, std::to_string(v));
        EXPECT_GE(v, r.min) << row.label;
        EXPECT_LE(v, r.max) << row.label;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTruck, HandlingFiguresInRange, ::testing::ValuesIn(Cases()), Name);

// --- the characters -----------------------------------------------------------------------------

// Better, worse or the same (within 2 %) on one row.
int Compare(const HandlingRow& row, double a, double b) {
    if (std::fabs(a - b) <= 0.02 * std::max(std::fabs(a), std::fabs(b))) return 0;
    const bool aLower = a < b;
    return aLower == row.lowerIsBetter ? 1 : -1;
}

class HandlingCharacters : public ::testing::TestWithParam<int> {
  protected:
    static std::vector<HandlingFigures> All(int mode) {
        std::vector<HandlingFigures> out;
        for (int t = 0, n = TruckCount(); t < n; ++t)
            out.push_back(Measure(t, mode, 60));
        return out;
    }
};

TEST_P(HandlingCharacters, NoTruckIsBestOnEveryRow) {
    const std::vector<HandlingFigures> all = All(GetParam());
    for (size_t t = 0; t < all.size(); ++t) {
        int beaten = 0;
        for (const HandlingRow& row : app::HandlingRows())
            for (size_t o = 0; o < all.size(); ++o)
                if (o != t && Compare(row, all[t].*row.member, all[o].*row.member) < 0) {
                    ++beaten;
                    break;
                }
        EXPECT_GT(beaten, 0) << "truck " << t << " is best on every row: nothing to choose";
    }
}

TEST_P(HandlingCharacters, ADearerTruckIsBetterOnMostRows) {
    // The garage sells them in price order.
    const std::vector<HandlingFigures> all = All(GetParam());
    for (size_t cheap = 0; cheap < all.size(); ++cheap)
        for (size_t dear = cheap + 1; dear < all.size(); ++dear) {
            int better = 0, worse = 0;
            std::string worseOn;
            for (const HandlingRow& row : app::HandlingRows()) {
                if (IsBrakeRow(row)) continue;  // the same for every truck, by design
                const int c = Compare(row, all[dear].*row.member, all[cheap].*row.member);
                better += c > 0;
                worse += c < 0;
                if (c < 0) worseOn += std::string(" ") + row.key;
            }
            EXPECT_GT(better, worse) << "truck " << dear << " against the cheaper truck " << cheap
                                     << "; worse on" << worseOn;
        }
}

TEST_P(HandlingCharacters, NoRowButTheBrakesHasAllFiveAlike) {
    const std::vector<HandlingFigures> all = All(GetParam());
    for (const HandlingRow& row : app::HandlingRows()) {
        if (IsBrakeRow(row)) continue;
        double lo = 1e9, hi = -1e9;
        for (const HandlingFigures& f : all) {
            lo = std::min(lo, f.*row.member);
            hi = std::max(hi, f.*row.member);
        }
        EXPECT_GT(hi - lo, 0.05 * std::max(std::fabs(hi), std::fabs(lo))) << row.label << ": all within 5 %";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HandlingCharacters, ::testing::Values(1, 2));

TEST(HandlingOrder, TheSecondModeKeepsTheOrderOfPaceAndSpeed) {
    // The level set-up gives every engine the same torque there: the gearing and the mass keep
    // each truck where it was.
    std::vector<HandlingFigures> first, second;
    for (int t = 0, n = TruckCount(); t < n; ++t) {
        first.push_back(Measure(t, 1, 60));
        second.push_back(Measure(t, 2, 60));
    }
    for (const HandlingRow& row : app::HandlingRows()) {
        const std::string key = row.key;
        if (key != "zeroTo50" && key != "topSpeed" && key != "turningCircle") continue;
        auto rank = [&](const std::vector<HandlingFigures>& all) {
            std::vector<int> order(all.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = static_cast<int>(i);
            std::sort(order.begin(), order.end(), [&](int a, int b) {
                const double x = all[static_cast<size_t>(a)].*row.member,
                             y = all[static_cast<size_t>(b)].*row.member;
                return row.lowerIsBetter ? x < y : x > y;
            });
            return order;
        };
        EXPECT_EQ(rank(first), rank(second)) << row.label;
    }
}

TEST(HandlingLean, GrowsWithTheCentreOfMassHeight) {
    // The trucks by how high their mass sits (trucks.jsonc): at the same sideways pull a taller one
    // leans further.
    std::vector<std::pair<double, double>> heightAndLean;
    for (int t = 0, n = TruckCount(); t < n; ++t) {
        app::HandlingSetup s;
        s.truck = t;
        app::HandlingRig rig(s);
        const double height = rig.body().centerOfMass.y;
        const auto [grip, lean] = rig.GripAndLean();
        heightAndLean.emplace_back(height, lean / grip);
    }
    std::sort(heightAndLean.begin(), heightAndLean.end());
    for (size_t i = 1; i < heightAndLean.size(); ++i)
        EXPECT_GT(heightAndLean[i].second, heightAndLean[i - 1].second)
            << "degrees per g with the mass " << heightAndLean[i].first << " m up, against "
            << heightAndLean[i - 1].first << " m";
}

}  // namespace
