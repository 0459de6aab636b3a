// The engine's list of watched transforms that moved: what a system following transforms (physics)
// reads instead of walking everything it follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine_test_util.h"
#include "platform/engine/game_object.h"

using namespace eng;
using eng::testing_engine::EngineTest;

namespace {

// Checks which transforms the engine reports as moved while something at or below them is watched.
// The tests watch a transform, move it or one of its parents, then drain the engine's list to see
// what the move left there. An entry is the transform that was moved, not the watched one beneath
// it, so a reader has to look downward from it. The list lives in the engine until taken, so
// leftovers from setup must be drained before a result means anything.
class WatchedMoves : public EngineTest {
  protected:
    std::vector<Transform*> Take() {
        std::vector<Transform*> out;
        engine.TakeMovedTransforms(out);
        return out;
    }
};

TEST_F(WatchedMoves, AMoveOfAWatchedTransformOrOfAnyParentListsItOnce) {
    GameObject& yard = Make("Yard");
    GameObject& deck = Make("Deck", &yard);
    GameObject& crate = Make("Crate", &deck);
    GameObject& lamp = Make("Lamp", &yard);
    crate.transform().Watch();
    // Starts the cases from an empty list, whatever the setup above left in it.
    Take();

    struct Case {
        const char* what;
        Transform* moved;
        bool listed;
    };
    const Case cases[] = {{"the crate itself", &crate.transform(), true},
                          {"its parent", &deck.transform(), true},
                          {"the root above both", &yard.transform(), true},
                          {"a sibling branch with nothing watched", &lamp.transform(), false}};
    for (const Case& c : cases) {
        c.moved->SetLocalPosition(c.moved->localPosition() + Vector3{1, 0, 0});
        // The crate goes from x = 1 to x = 2 here, a real second change, so one entry means that
        // repeats are merged.
        c.moved->SetLocalPosition(c.moved->localPosition() + Vector3{1, 0, 0});  // twice: still once
        std::vector<Transform*> listed = Take();
        if (c.listed)
            EXPECT_EQ(listed, std::vector<Transform*>{c.moved}) << c.what;
        else
            EXPECT_TRUE(listed.empty()) << c.what;
    }
    EXPECT_TRUE(Take().empty()) << "taking empties the list";
}

TEST_F(WatchedMoves, AReparentedWatchIsCountedUnderItsNewParentsOnly) {
    GameObject& oldYard = Make("OldYard");
    GameObject& newYard = Make("NewYard");
    GameObject& crate = Make("Crate", &oldYard);
    crate.transform().Watch();
    crate.transform().SetParent(&newYard.transform());
    // The count travels with the crate; one left behind would keep the old yard's moves on the
    // list.
    EXPECT_EQ(oldYard.transform().watchesBelow(), 0u);
    EXPECT_EQ(newYard.transform().watchesBelow(), 1u);
    Take();  // the reparenting itself was a move

    oldYard.transform().SetLocalPosition({5, 0, 0});
    EXPECT_TRUE(Take().empty()) << "the old parent carries nothing watched any more";
    newYard.transform().SetLocalPosition({5, 0, 0});
    EXPECT_EQ(Take().size(), 1u);

    crate.transform().Unwatch();
    EXPECT_EQ(newYard.transform().watchesBelow(), 0u);
    // From 5 to 6 is a real move, so the empty list below comes from Unwatch and not from an
    // unchanged position.
    newYard.transform().SetLocalPosition({6, 0, 0});
    EXPECT_TRUE(Take().empty()) << "an unwatched transform is no longer listed";
}

TEST_F(WatchedMoves, MutedMovesAreNotListed) {
    GameObject& crate = Make("Crate");
    crate.transform().Watch();
    engine.MuteMoves(true);
    // Dropped, not held back: the list is still empty after muting ends.
    crate.transform().SetPosition({1, 2, 3});
    engine.MuteMoves(false);
    EXPECT_TRUE(Take().empty());
    crate.transform().SetPosition({1, 2, 4});
    EXPECT_EQ(Take().size(), 1u);
}

TEST_F(WatchedMoves, ADestroyedTransformLeavesTheListBeforeItIsFreed) {
    GameObject& yard = Make("Yard");
    GameObject& crate = Make("Crate", &yard);
    GameObject& barrel = Make("Barrel");
    crate.transform().Watch();
    barrel.transform().Watch();
    Take();
    // Both watched transforms are on the list when the yard is destroyed, and the crate goes only
    // because its parent does.
    crate.transform().SetLocalPosition({1, 0, 0});
    barrel.transform().SetLocalPosition({1, 0, 0});
    Transform* kept = &barrel.transform();
    engine.Destroy(yard);
    Frame();  // the yard and the crate are freed at the end of the frame
    std::vector<Transform*> listed = Take();
    EXPECT_EQ(listed, std::vector<Transform*>{kept}) << "only the living barrel is left";
}

}  // namespace
