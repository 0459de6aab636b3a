// The world check over every shipped level, and on fixtures that each break one of its rules.
#include "level/world_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>

#include "level/game_manager.h"
#include "level/road_surface.h"
#include "platform/engine/scene_file.h"
#include "platform/media/renderer.h"
#include "platform/physics/terrain_collider.h"
#include "support/game_fixture.h"

using namespace eng;

namespace {

// Runs CheckWorld on levels taken straight from the shipped scene file. SetUp loads a new copy of
// the scene for each test, so a test may damage a level without affecting the others. One test
// expects no faults on the shipped levels; the parameterised one takes a row of kBreakages,
// confirms that the level is sound, breaks it and looks for the fault the row names. A new rule is
// covered by adding a row to that table.
class WorldCheck : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        Start();
        SceneLoader loader(std::filesystem::path(TRUCK_SOURCE_DIR) / "data");
        scene = loader.Load("scenes/game_play.json", "Game_Play", 2);
        for (const auto& go : scene->objects())
            if (auto* m = go->GetComponent<Game_Manager>()) gm = m;
        ASSERT_NE(gm, nullptr);
    }
    GameObject& Level(int n) { return *gm->Levels[static_cast<size_t>(n)]; }
    static GameObject* Find(GameObject& root, const std::string& path) {
        Transform* t = root.transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    }
    // Puts each fault on its own line for the failure message; with no faults the text is empty.
    static std::string Text(const std::vector<WorldFault>& faults) {
        std::string out;
        for (const WorldFault& f : faults)
            out += "\n  " + f.ToString();
        return out;
    }
    std::unique_ptr<Scene> scene;
    Game_Manager* gm = nullptr;
};

TEST_F(WorldCheck, EveryShippedLevelHoldsTogether) {
    for (int n = 0; n < 20; ++n) {
        const auto faults = CheckWorld(Level(n));
        EXPECT_TRUE(faults.empty()) << "level " << n << ":" << Text(faults);
    }
}

// Each fixture is a shipped level with one thing put wrong; the check names the rule and the piece.
struct Breakage {
    // Also becomes the test's name once other characters are replaced, so it must stay unique in
    // the table.
    const char* name;
    int level;
    // Changes the level in place; it receives the fixture's own copy.
    std::function<void(GameObject& level)> breakIt;
    const char* rule;
    // Path of the faulty piece below the level root, in the form the check reports it.
    const char* piece;
};

// GoogleTest finds this overload through the parameter's namespace and prints the name instead of
// the raw bytes of the struct.
void PrintTo(const Breakage& b, std::ostream* os) {
    *os << b.name;
}

// A place on the road: `along` metres from its start, `right` metres right of its centre.
Vector3 OnRoad(GameObject& level, float along, float right = 0) {
    // Uses the first road surface of the level, so the level must have one. OnRoad(level, 50, 2)
    // is the centre at 50 m moved 2 m along the lateral direction; a negative value goes to the
    // left.
    auto* road = level.GetComponentsInChildren<RoadSurface>(true).front();
    const road::Section s = road->geometry().At(along);
    return s.centre + s.lateral * right;
}

const Breakage kBreakages[] = {
    {"a lake over the road", 2,
     [](GameObject& level) {
         Transform& lake = *level.transform().Find("Scenery/lake_1");
         lake.SetPosition(OnRoad(level, 60) + Vector3(0, 0.3f, 0));
     },
     "water", "Scenery/lake_1"},
    {"ground raised through the road", 0,
     [](GameObject& level) {
         auto* t = level.transform().Find("Terrain")->gameObject().GetComponent<TerrainCollider>();
         // Shifts every height sample equally, so the ground keeps its shape and only its distance
         // to the road changes.
         for (float& h : t->heights)
             h += 0.3f;
     },
     "ground", "Terrain"},
    {"ground dropped away from the road's edges", 5,
     [](GameObject& level) {
         auto* t = level.transform().Find("Terrain")->gameObject().GetComponent<TerrainCollider>();
         for (float& h : t->heights)
             h -= 0.5f;
     },
     "ground", "Terrain"},
    {"a tree in the air", 0,
     [](GameObject& level) {
         Transform& tree = *level.transform().Find("Scenery/tree_round_1");
         tree.SetPosition(tree.position() + Vector3(0, 1, 0));
     },
     "floating", "Scenery/tree_round_1"},
    {"a barrel in the air", 1,
     [](GameObject& level) {
         Transform& barrel = *level.transform().Find("Props/Barrel_0");
         barrel.SetPosition(barrel.position() + Vector3(0, 0.6f, 0));
     },
     "floating", "Props/Barrel_0"},
    {"a house under the ground", 0,
     [](GameObject& level) {
         Transform& house = *level.transform().Find("Scenery/house_1");
         house.SetPosition(house.position() - Vector3(0, 6, 0));
     },
     "sunk", "Scenery/house_1"},
    {"a house on the carriageway", 0,
     [](GameObject& level) {
         Transform& house = *level.transform().Find("Scenery/house_1");
         house.SetPosition(OnRoad(level, 50, 2));
     },
     "clearance", "Scenery/house_1"},
    {"a slab lying on the road", 3,
     [](GameObject& level) {
         // A street light given a flat slab as its look, laid at the road's height.
         Transform& light = *level.transform().Find("Scenery/street_light_1");
         // The offset is half the slab's 0.1 thickness, which brings the top face of a box centred
         // on the object to about the road's height.
         light.SetPosition(OnRoad(level, 30, 1) - Vector3(0, 0.05f, 0));
         auto& slab = light.gameObject().AddComponent<MeshRenderer>();
         slab.mesh = "box";
         slab.size = Vector3(4, 0.1f, 4);
     },
     "fights", "Scenery/street_light_1"},
};

class WorldCheckBreaks : public WorldCheck, public testing::WithParamInterface<Breakage> {};

TEST_P(WorldCheckBreaks, NamesTheRuleAndThePiece) {
    const Breakage& b = GetParam();
    GameObject& level = Level(b.level);
    // Without this, a fault already present in the level could pass for the one the breakage
    // causes.
    ASSERT_TRUE(CheckWorld(level).empty()) << "level " << b.level << " holds together before it is broken";
    b.breakIt(level);
    const auto faults = CheckWorld(level);
    // Other faults may turn up beside the wanted one, since a single change can break several
    // rules. One entry has to match in rule and piece and have a distance above zero.
    bool found = false;
    for (const WorldFault& f : faults)
        if (f.rule == b.rule && f.piece == b.piece && f.distance > 0) found = true;
    EXPECT_TRUE(found) << b.name << ": wanted " << b.rule << " of " << b.piece << ", got:" << Text(faults);
}

// Test names may hold only letters, digits and underscores, so "a tree in the air" becomes
// a_tree_in_the_air.
INSTANTIATE_TEST_SUITE_P(Rules, WorldCheckBreaks, testing::ValuesIn(kBreakages), [](const auto& tp) {
    std::string name;
    // The cast matters because isalnum is undefined for negative char values.
    for (const char* c = tp.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

}  // namespace
