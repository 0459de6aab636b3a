// The draw list made from the shipped scenes: the renderers it lists are exactly those shown (kept
// by their own enabling, no walk of the scenes), each truck's lamps are where its headlights are,
// and the ground's height field is handed over by its version.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/draw_list_extraction.h"
#include "frontend/game_screen.h"
#include "frontend/painter.h"
#include "level/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/media/renderer.h"
#include "platform/physics/terrain_collider.h"
#include "support/game_fixture.h"

using namespace eng;

namespace {

class DrawListExtractionTest : public testing_support::GameFixture {
  protected:
    // Every active, enabled MeshRenderer of the loaded scenes, by walking them.
    std::multiset<const MeshRenderer*> Walked() {
        std::multiset<const MeshRenderer*> out;
        std::vector<const GameObject*> stack;
        for (const Scene* scene : engine().loadedScenes())
            for (const GameObject* root : scene->rootObjects())
                stack.push_back(root);
        while (!stack.empty()) {
            const GameObject* go = stack.back();
            stack.pop_back();
            if (!go->activeInHierarchy()) continue;
            for (const MeshRenderer* r : go->GetComponents<MeshRenderer>())
                if (r->isActiveAndEnabled()) out.insert(r);
            for (const Transform* child : go->transform().children())
                stack.push_back(&child->gameObject());
        }
        return out;
    }
    std::multiset<const MeshRenderer*> Shown() {
        const auto& shown = MeshRenderer::Shown();
        return {shown.begin(), shown.end()};
    }
    render::DrawList Fill() {
        render::DrawList list;
        extraction_.Fill(engine(), list);
        return list;
    }
    app::DrawListExtraction extraction_;
};

TEST_F(DrawListExtractionTest, ListsExactlyTheRenderersShown) {
    Start();
    Frames(5);
    EXPECT_EQ(Shown(), Walked()) << "menu";
    EnterLevel(4, 2);
    Frames(3);
    const auto before = Walked();
    ASSERT_GT(before.size(), 50u);
    EXPECT_EQ(Shown(), before) << "level";
    // A branch switched off, one renderer disabled, a new object: the list follows each.
    GameObject& truck = *Game_Manager::_Instance->Vehicle_Selected;
    Transform* model = truck.transform().Find("Model");
    ASSERT_NE(model, nullptr);
    model->gameObject().SetActive(false);
    auto* some = const_cast<MeshRenderer*>(*Walked().begin());
    some->SetEnabled(false);
    GameObject& extra = truck.scene()->CreateObject("Extra");
    extra.AddComponent<MeshRenderer>();
    Frames(1);
    const auto after = Walked();
    EXPECT_LT(after.size() + 10, before.size());
    EXPECT_EQ(Shown(), after);
    EXPECT_EQ(Fill().models.size() + Fill().terrains.size() + Fill().meshes.size(), after.size());
}

TEST_F(DrawListExtractionTest, EachTrucksLampsAreAtItsOwnHeadlights) {
    std::vector<float> ahead;
    for (int truck = 0; truck < 5; ++truck) {
        SCOPED_TRACE(truck);
        EnterLevel(3, truck);  // a night level
        Frames(2);
        const Transform& t = Game_Manager::_Instance->Vehicle_Selected->transform();
        const render::DrawList list = Fill();
        std::vector<const render::Lamp*> own;
        for (const render::Lamp& lamp : list.lamps)
            if ((lamp.position - t.position()).magnitude() < 6) own.push_back(&lamp);
        ASSERT_EQ(own.size(), 2u);
        const Vector3 local = Quaternion::Inverse(t.rotation()) * (own[0]->position - t.position());
        const Vector3 other = Quaternion::Inverse(t.rotation()) * (own[1]->position - t.position());
        EXPECT_NEAR(local.x, -other.x, 0.01f) << "a pair, one each side";
        EXPECT_GT(std::fabs(local.x), 0.5f);
        EXPECT_GT(local.y, 0.8f);
        EXPECT_GT(Vector3::Dot(own[0]->direction, t.forward()), 0.9f) << "shining ahead";
        EXPECT_LT(Vector3::Dot(own[0]->direction, t.up()), 0.0f) << "dipped";
        ahead.push_back(local.z);
    }
    // Longer trucks carry their lamps further forward: they come from each truck's own look.
    EXPECT_GT(*std::max_element(ahead.begin(), ahead.end()) - *std::min_element(ahead.begin(), ahead.end()),
              0.3f);
}

TEST_F(DrawListExtractionTest, GroundIsHandedOverByItsVersion) {
    EnterLevel(2);
    GameObject& hill = engine().activeScene()->CreateObject("Hill");
    auto& field = hill.AddComponent<TerrainCollider>();
    field.resolution = 3;
    field.heights.assign(9, 1.0f);
    auto& ground = hill.AddComponent<MeshRenderer>();
    ground.mesh = "terrain";
    Frames(1);
    auto find = [&](const render::DrawList& list) -> const render::TerrainDraw* {
        for (const render::TerrainDraw& t : list.terrains)
            if (t.id == field.GetInstanceID()) return &t;
        return nullptr;
    };
    const render::DrawList first = Fill();
    const render::TerrainDraw* a = find(first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->heights, &field.heights);
    EXPECT_EQ(a->samples, 3);
    const render::DrawList same = Fill();
    EXPECT_EQ(find(same)->version, a->version);
    field.MarkChanged();
    const render::DrawList changed = Fill();
    EXPECT_NE(find(changed)->version, a->version);
}

// A screen where nothing moves gives the same digest frame after frame (the window then does not
// draw it again); a change on it gives another.
TEST_F(DrawListExtractionTest, AStillScreenKeepsItsDigestAndAChangeMovesIt) {
    Start();
    Frames(600);  // the splash and its ad are over: the menu stands still
    std::string error;
    auto painter = app::Painter::Offscreen(320, 180, error);
    ASSERT_NE(painter, nullptr) << error;
    app::GameScreen screen(app::MakeWorldSource());
    const uint64_t still = screen.Digest(*painter, engine());
    Frames(30);
    EXPECT_EQ(screen.Digest(*painter, engine()), still);
    screen.Draw(*painter, engine());
    EXPECT_EQ(screen.Digest(*painter, engine()), still) << "drawing changes nothing";
    screen.SetNotice("Progress cannot be saved");
    EXPECT_NE(screen.Digest(*painter, engine()), still) << "the interface";
    screen.SetNotice("");
    EXPECT_EQ(screen.Digest(*painter, engine()), still);
}

}  // namespace
