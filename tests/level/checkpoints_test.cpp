// The level's checkpoint sequence, the guide arrows and the checkpoint gates.
#include <gtest/gtest.h>

#include "level/checkpoints.h"
#include "level/level_extras.h"
#include "level_rig.h"

using namespace eng;
using level_rig::LevelRig;

namespace {

// Builds small scenes in code to check a manager that shows one checkpoint of the stored level at
// a time, a trigger that swaps two guide arrows, and a gate that runs bound calls on entry.
// MakeManager stores the level, builds one container per entry of its list and wakes the manager
// last; Active then reads the on/off states back. Most trigger tests call OnTriggerEnter directly,
// while one lets the physics deliver the contact. The last test joins two of the parts by binding
// a gate to GotoNextCk.
class Checkpoints : public LevelRig {
  protected:
    // One container per level; container i holds counts[i] checkpoints, all active in the scene.
    Checkpoint_Manager& MakeManager(int storedLevel, std::vector<int> counts) {
        PlayerPrefs::SetInt(keys::kLevel, storedLevel);
        containers.clear();
        GameObject& root = Make("Checkpoints");
        for (size_t i = 0; i < counts.size(); ++i) {
            GameObject& c = Make("Level_" + std::to_string(i), &root);
            for (int k = 0; k < counts[i]; ++k)
                Make("Checkpoint_" + std::to_string(k), &c);
            containers.push_back(&c);
        }
        // The manager reads its containers when it is created, as the scene data would give them.
        GameObject& go = Make("CheckpointManager", nullptr, false);
        // The object is still inactive, so adding the component does not wake it. The stored level
        // and the container list must both be in place before SetActive(true), because tests look
        // at the result without running a frame.
        auto& m = go.AddComponent<Checkpoint_Manager>();
        for (GameObject* c : containers)
            m.CheckPoint_Parent.emplace_back(&c->transform());
        go.SetActive(true);
        return m;
    }
    // Gives one flag per child in sibling order, from the child's own switch and not its parents'
    // state.
    std::vector<bool> Active(size_t container) const {
        std::vector<bool> out;
        for (Transform* t : containers[container]->transform().children())
            out.push_back(t->gameObject().activeSelf());
        return out;
    }
    // The scene owns these objects. MakeManager refills the list in level order, so Active refers
    // to the containers of the latest call.
    std::vector<GameObject*> containers;
};

TEST_F(Checkpoints, OnlyTheFirstOfTheLevelIsShownAtStart) {
    // Time is stopped first so that the check after MakeManager proves the manager itself puts the
    // scale back to 1.
    Time::setTimeScale(0);
    Checkpoint_Manager& m = MakeManager(1, {2, 3, 4});
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(m.levelNo, 1);
    // CkChildNo is the number of checkpoints in the chosen container and temp the index of the one
    // shown.
    EXPECT_EQ(m.CkChildNo, 3);
    EXPECT_EQ(m.temp, 0);
    ASSERT_EQ(m.CkPointChilds.size(), 3u);
    EXPECT_EQ(m.CkPointChilds[2].get(), containers[1]->transform().GetChild(2));
    EXPECT_EQ(Active(1), (std::vector<bool>{true, false, false}));
    // Other levels' checkpoints are left as the scene has them.
    EXPECT_EQ(Active(0), (std::vector<bool>{true, true}));
    EXPECT_EQ(Checkpoint_Manager::instPath.get(), &m);
}

TEST_F(Checkpoints, AStoredLevelTheGameDoesNotHaveShowsLevelZero) {
    // More containers than the game has levels: the stored 25 is still no level of the game.
    std::vector<int> counts(26, 2);
    Checkpoint_Manager& m = MakeManager(25, counts);
    EXPECT_EQ(m.levelNo, 0);
    EXPECT_EQ(Active(0), (std::vector<bool>{true, false}));
    // Container 25 exists and would be picked if only the list's size were checked; its two
    // checkpoints still being on shows it was left alone.
    EXPECT_EQ(Active(25), (std::vector<bool>{true, true}));
}

TEST_F(Checkpoints, AdvancesToTheLastAndStaysThere) {
    Checkpoint_Manager& m = MakeManager(0, {3});
    // With three checkpoints temp goes 0, 1, 2; the third call finds the last one showing and
    // changes nothing, so there is no wrap to the first.
    m.GotoNextCk();
    EXPECT_EQ(Active(0), (std::vector<bool>{false, true, false}));
    m.GotoNextCk();
    EXPECT_EQ(Active(0), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(m.temp, 2);
    m.GotoNextCk();
    EXPECT_EQ(Active(0), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(m.temp, 2);
}

TEST_F(Checkpoints, ASingleCheckpointStaysActive) {
    Checkpoint_Manager& m = MakeManager(0, {1});
    // The first checkpoint is also the last here, so an advance must not switch it off.
    m.GotoNextCk();
    m.GotoNextCk();
    EXPECT_EQ(Active(0), (std::vector<bool>{true}));
    EXPECT_EQ(m.temp, 0);
}

TEST_F(Checkpoints, ContainerWithoutChildrenShowsNothing) {
    // Level 1 has a container with nothing in it, so GotoNextCk has no element to switch and must
    // leave temp at 0.
    Checkpoint_Manager& m = MakeManager(1, {2, 0});
    EXPECT_EQ(m.CkChildNo, 0);
    EXPECT_TRUE(m.CkPointChilds.empty());
    m.GotoNextCk();
    m.GotoNextCk();
    Frames(3);
    EXPECT_EQ(m.temp, 0);
    EXPECT_EQ(Active(0), (std::vector<bool>{true, true}));
}

TEST_F(Checkpoints, LevelWithoutContainerShowsNothing) {
    // Level 5 lies past the two containers given. Unlike the stored 25 above, it does not fall
    // back to level 0, whose checkpoints both stay on.
    Checkpoint_Manager& m = MakeManager(5, {2, 2});
    m.GotoNextCk();
    Frames(3);
    EXPECT_EQ(m.CkChildNo, 0);
    EXPECT_EQ(Active(0), (std::vector<bool>{true, true}));
    EXPECT_EQ(Active(1), (std::vector<bool>{true, true}));
}

// --- guide arrows

class GuideArrow : public LevelRig {
  protected:
    // The current arrow starts on and the next one off, the opposite of what an entry leaves.
    // Neither is bound to the component yet, so a test chooses which references are null.
    void SetUp() override {
        current = &Make("Arrow_0");
        next = &Make("Arrow_1", nullptr, false);
        GameObject& gate = Make("Gate");
        auto& zone = gate.AddComponent<BoxCollider>();
        zone.isTrigger = true;
        arrow = &gate.AddComponent<ARROW>();
        GameObject& truck = Make("Truck");
        truckCollider = &truck.AddComponent<BoxCollider>();
    }
    GameObject* current = nullptr;
    GameObject* next = nullptr;
    ARROW* arrow = nullptr;
    Collider* truckCollider = nullptr;
};

TEST_F(GuideArrow, EntrySwapsCurrentForNextEveryTime) {
    arrow->CurrentArrow = current;
    arrow->NextArrow = next;
    arrow->OnTriggerEnter(*truckCollider);
    EXPECT_FALSE(current->activeSelf());
    EXPECT_TRUE(next->activeSelf());
    // The scene turns them back; a second entry does the same again.
    current->SetActive(true);
    next->SetActive(false);
    arrow->OnTriggerEnter(*truckCollider);
    EXPECT_FALSE(current->activeSelf());
    EXPECT_TRUE(next->activeSelf());
}

TEST_F(GuideArrow, EachArrowOnlyWhenSet) {
    arrow->NextArrow = next;
    arrow->OnTriggerEnter(*truckCollider);
    EXPECT_TRUE(next->activeSelf());
    EXPECT_TRUE(current->activeSelf());

    // The next arrow is already on from the first half, so only the current one can show a change
    // here.
    arrow->NextArrow = nullptr;
    arrow->CurrentArrow = current;
    arrow->OnTriggerEnter(*truckCollider);
    EXPECT_FALSE(current->activeSelf());
}

TEST_F(GuideArrow, NeitherSetDoesNothing) {
    arrow->OnTriggerEnter(*truckCollider);
    EXPECT_TRUE(current->activeSelf());
    EXPECT_FALSE(next->activeSelf());
    EXPECT_EQ(ErrorLines(), 0u);
}

TEST_F(GuideArrow, AnyColliderThroughThePhysicsCounts) {
    arrow->CurrentArrow = current;
    arrow->NextArrow = next;
    GameObject& crate = Make("Crate");
    // Nothing marks the crate as a vehicle, so the swap shows that the arrow does not filter what
    // enters.
    crate.SetTag("Untagged");
    crate.transform().SetPosition({0, 0, -5});
    crate.AddComponent<Rigidbody>();
    crate.AddComponent<BoxCollider>();
    // The truck and the gate are both made without a position, so the truck is moved away to leave
    // the crate as the only thing that can enter.
    truckCollider->gameObject().transform().SetPosition({100, 0, 100});
    Frame();
    crate.GetComponent<Rigidbody>()->SetVelocity({0, 0, 10});
    // From 5 units away at 10 units a second the crate's centre needs about half a second, some 30
    // frames; 60 is the limit before the test gives up.
    for (int i = 0; i < 60 && current->activeSelf(); ++i)
        Frame();
    EXPECT_FALSE(current->activeSelf());
    EXPECT_TRUE(next->activeSelf());
}

// --- checkpoint gates

TEST_F(Checkpoints, GateRunsItsBoundCallsOnEveryEntry) {
    Checkpoint_Manager& m = MakeManager(0, {3});
    GameObject& gate = Make("Gate");
    auto& trigger = gate.AddComponent<TriggerEvent>();
    // This call is bound by target, type name and method name, while the listener added below is a
    // function in code. One entry has to run both kinds.
    PersistentCall call;
    call.target = &m;
    call.typeName = "Checkpoint_Manager";
    call.method = "GotoNextCk";
    trigger.onEnter.calls.push_back(call);
    int entries = 0;
    trigger.onEnter.AddListener([&entries] { ++entries; });
    GameObject& truck = Make("Truck");
    auto& c = truck.AddComponent<BoxCollider>();
    trigger.OnTriggerEnter(c);
    EXPECT_EQ(Active(0), (std::vector<bool>{false, true, false}));
    trigger.OnTriggerEnter(c);
    EXPECT_EQ(Active(0), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(entries, 2);
}

}  // namespace
