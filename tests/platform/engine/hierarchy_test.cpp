// Scene objects: names, tags, active flags, poses through a parent chain, child order and lookups.
#include <gtest/gtest.h>

#include <functional>

#include "engine_test_util.h"

using namespace eng;
using eng::testing_engine::EngineTest;
using eng::testing_engine::Near;
using eng::testing_engine::SameRotation;

namespace {

using HierarchyTest = EngineTest;

TEST_F(HierarchyTest, TagsCompareExactlyAndCaseSensitive) {
    GameObject& truck = Make("Truck");
    EXPECT_TRUE(truck.CompareTag("Untagged"));
    truck.SetTag("Player");
    struct Case {
        const char* tag;
        bool match;
    };
    // Near misses: other case, a prefix, a trailing space and the empty string. None may match.
    const Case cases[] = {{"Player", true}, {"player", false},  {"PLAYER", false},
                          {"Play", false},  {"Player ", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(truck.CompareTag(c.tag), c.match) << '"' << c.tag << '"';
    // The tag and the name are separate; setting the tag left the name alone.
    EXPECT_EQ(truck.name(), "Truck");
    truck.SetName("Lorry");
    EXPECT_EQ(truck.name(), "Lorry");
}

TEST_F(HierarchyTest, FindWithTagSeesOnlyActiveObjects) {
    GameObject& a = Make("A");
    GameObject& b = Make("B");
    a.SetTag("Finish");
    b.SetTag("Finish");
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Finish").size(), 2u);
    a.SetActive(false);
    // A was made and tagged first, but it is inactive and gets passed over for B.
    EXPECT_EQ(GameObject::FindWithTag("Finish"), &b);
    EXPECT_EQ(GameObject::FindWithTag("finish"), nullptr);
}

TEST_F(HierarchyTest, InactiveParentHidesChildWithoutChangingItsOwnFlag) {
    GameObject& parent = Make("Parent");
    GameObject& child = Make("Child", &parent);
    EXPECT_TRUE(child.activeInHierarchy());

    parent.SetActive(false);
    // activeSelf is the object's own flag, while activeInHierarchy also needs each ancestor to be
    // active.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());

    // The child's own flag can change while the parent hides it, and takes effect once the parent
    // shows again.
    child.SetActive(false);
    parent.SetActive(true);
    EXPECT_FALSE(child.activeInHierarchy()) << "a child switched off itself stays off";

    child.SetActive(true);
    EXPECT_TRUE(child.activeInHierarchy());
}

TEST_F(HierarchyTest, PoseComposesThroughARotatedAndScaledChain) {
    // Root turned a quarter to the right and doubled, a stretched middle, a leaf pitched down.
    GameObject& root = Make("Root");
    GameObject& mid = Make("Mid", &root);
    GameObject& leaf = Make("Leaf", &mid);
    root.transform().SetLocalPosition({10, 0, 0});
    root.transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
    root.transform().SetLocalScale({2, 2, 2});
    mid.transform().SetLocalPosition({1, 0, 0});
    mid.transform().SetLocalScale({1, 3, 1});
    leaf.transform().SetLocalPosition({0, 1, 1});
    leaf.transform().SetLocalRotation(Quaternion::Euler(90, 0, 0));

    // Scale comes first, then rotation, then position: (1,0,0) doubled is (2,0,0), a quarter turn
    // right makes it (0,0,-2), and adding (10,0,0) gives (10,0,-2).
    EXPECT_TRUE(Near(mid.transform().position(), {10, 0, -2}));
    // In the middle's space (0,1,1) is stretched to (0,3,1) and moved to (1,3,1). The root doubles
    // that to (2,6,2), turns it to (2,6,-2) and moves it to (12,6,-2).
    EXPECT_TRUE(Near(leaf.transform().position(), {12, 6, -2}));
    // The scales are multiplied component by component, so y is 2 * 3 * 1 = 6. The leaf's pitch
    // plays no part in it.
    EXPECT_TRUE(Near(leaf.transform().lossyScale(), {2, 6, 2}));
    EXPECT_TRUE(Near(leaf.transform().forward(), {0, -1, 0}));
    // The leaf's pitch turns up into forward, and the root's turn then takes forward to +x.
    EXPECT_TRUE(Near(leaf.transform().up(), {1, 0, 0}));
    EXPECT_TRUE(Near(leaf.transform().localPosition(), {0, 1, 1}))
        << "world reads leave the local pose alone";

    // Setting the world pose of the leaf works back through the chain.
    leaf.transform().SetPosition({10, 6, 0});
    // Taking off the root position leaves (0,6,0), which the turn does not affect. Halved it is
    // (0,3,0), less the middle's position (-1,3,0), and with y divided by 3 it is (-1,1,0).
    EXPECT_TRUE(Near(leaf.transform().localPosition(), {-1, 1, 0}));
    EXPECT_TRUE(Near(leaf.transform().position(), {10, 6, 0}));
    leaf.transform().SetRotation(Quaternion::identity());
    // The root's 90 degrees is the only turn above the leaf, so a world rotation of identity needs
    // -90 degrees locally.
    EXPECT_TRUE(SameRotation(leaf.transform().localRotation(), Quaternion::Euler(0, -90, 0)));
    // Going to world space and back must return the point, even with the uneven scale in the
    // chain.
    EXPECT_TRUE(
        Near(leaf.transform().InverseTransformPoint(leaf.transform().TransformPoint({1, 2, 3})), {1, 2, 3}));
}

TEST_F(HierarchyTest, ChildrenKeepCreationOrderAndSiblingIndex) {
    GameObject& parent = Make("Parent");
    GameObject& a = Make("A", &parent);
    GameObject& b = Make("B", &parent);
    GameObject& c = Make("C", &parent);
    // Joins the child names in list order, so one string comparison covers both membership and
    // order.
    auto names = [&] {
        std::string s;
        for (Transform* t : parent.transform().children())
            s += t->name();
        return s;
    };
    EXPECT_EQ(names(), "ABC");
    EXPECT_EQ(parent.transform().GetChild(1), &b.transform());
    // An index past the last child gives null.
    EXPECT_EQ(parent.transform().GetChild(3), nullptr);
    EXPECT_EQ(c.transform().GetSiblingIndex(), 2);

    // The moved child takes the given place and the ones before it shift back by one, keeping
    // their order.
    c.transform().SetSiblingIndex(0);
    EXPECT_EQ(names(), "CAB");
    EXPECT_EQ(a.transform().GetSiblingIndex(), 1);

    // A null parent makes B a root object; the remaining children close the gap.
    b.transform().SetParent(nullptr);
    EXPECT_EQ(names(), "CA");
    EXPECT_EQ(parent.transform().childCount(), 2);
    EXPECT_EQ(b.transform().parent(), nullptr);
}

TEST_F(HierarchyTest, RootObjectsHaveASiblingIndexInTheirScene) {
    GameObject& a = Make("A");
    GameObject& b = Make("B");
    GameObject& c = Make("C");
    EXPECT_EQ(c.transform().GetSiblingIndex(), 2);
    c.transform().SetSiblingIndex(0);
    EXPECT_EQ(c.transform().GetSiblingIndex(), 0);
    EXPECT_EQ(a.transform().GetSiblingIndex(), 1);
    EXPECT_EQ(b.transform().GetSiblingIndex(), 2);
    ASSERT_EQ(scene->rootObjects().size(), 3u);
    EXPECT_EQ(scene->rootObjects()[0], &c);
    // An index beyond the end means the last place.
    a.transform().SetSiblingIndex(99);
    EXPECT_EQ(scene->rootObjects().back(), &a);
}

TEST_F(HierarchyTest, TranslateAndRotateInOwnOrWorldAxes) {
    GameObject& parent = Make("Parent");
    // The quarter turn makes own and world axes differ: a new child faces world +x, not +z.
    parent.transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
    struct Case {
        const char* what;
        std::function<void(Transform&)> move;
        Vector3 position, forward;
    };
    const Case cases[] = {
        {"forward in own axes",
         [](Transform& t) {
             t.Translate({0, 0, 1});
         },
         {1, 0, 0},
         {1, 0, 0}},
        {"forward in world axes",
         [](Transform& t) {
             t.Translate({0, 0, 1}, Space::World);
         },
         {0, 0, 1},
         {1, 0, 0}},
        {"turn right in own axes",
         [](Transform& t) {
             t.Rotate({0, 90, 0});
         },
         {0, 0, 0},
         {0, 0, -1}},
        {"pitch in own axes",
         [](Transform& t) {
             t.Rotate({90, 0, 0});
         },
         {0, 0, 0},
         {0, -1, 0}},
        {"pitch about the world x axis",
         [](Transform& t) {
             // The cab faces along the world x axis, so turning about that axis leaves its forward
             // where it was.
             t.Rotate({90, 0, 0}, Space::World);
         },
         {0, 0, 0},
         {1, 0, 0}},
        {"look at a point",
         [](Transform& t) {
             t.LookAt(Vector3{0, 0, -5});
         },
         {0, 0, 0},
         {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new cab for each case, so moves don't add up. The parent sits at the origin, so the
        // expected position is the move alone.
        GameObject& cab = Make("Cab", &parent);
        c.move(cab.transform());
        EXPECT_TRUE(Near(cab.transform().position(), c.position));
        EXPECT_TRUE(Near(cab.transform().forward(), c.forward));
    }
}

TEST_F(HierarchyTest, FindsChildrenByNameAndPath) {
    GameObject& cab = Make("Cab");
    GameObject& dash = Make("Dash", &cab);
    GameObject& needle = Make("Needle", &dash);
    // Done before the lookups, so they show that an inactive object is neither skipped nor blocks
    // the way to what lies below it.
    dash.SetActive(false);

    EXPECT_EQ(cab.transform().Find("Dash"), &dash.transform()) << "inactive children count for a path";
    EXPECT_EQ(cab.transform().Find("Dash/Needle"), &needle.transform());
    EXPECT_EQ(cab.transform().Find("Needle"), nullptr) << "a bare name looks at direct children only";
    EXPECT_EQ(cab.transform().Find("Dash/Gauge"), nullptr);
    EXPECT_EQ(cab.transform().Find("dash"), nullptr);
    // A scene path starts with the name of the root object, and path() gives the same text back.
    EXPECT_EQ(scene->FindPath("Cab/Dash/Needle"), &needle);
    EXPECT_EQ(needle.path(), "Cab/Dash/Needle");
}

TEST_F(HierarchyTest, GameObjectFindOnlyFindsActiveObjects) {
    GameObject& cab = Make("Cab");
    GameObject& needle = Make("Needle", &cab);
    EXPECT_EQ(GameObject::Find("Needle"), &needle);

    cab.SetActive(false);
    // The needle's own flag is still on; the search goes by activeInHierarchy.
    EXPECT_EQ(GameObject::Find("Needle"), nullptr) << "hidden by its parent";
    EXPECT_EQ(GameObject::Find("Cab"), nullptr);

    cab.SetActive(true);
    needle.SetActive(false);
    EXPECT_EQ(GameObject::Find("Needle"), nullptr);
    EXPECT_EQ(GameObject::Find("Cab"), &cab);
}

TEST_F(HierarchyTest, SetParentKeepsWorldOrLocalPose) {
    struct Case {
        bool worldPositionStays;
        Vector3 position, localPosition, lossyScale;
        Quaternion rotation;
    };
    // The new parent sits at (10,0,0), turned a quarter right and doubled.
    const Case cases[] = {
        {true, {1, 2, 3}, {-1.5f, 1, -4.5f}, {2, 2, 2}, Quaternion::Euler(0, 30, 0)},
        {false, {16, 4, -2}, {1, 2, 3}, {4, 4, 4}, Quaternion::Euler(0, 120, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worldPositionStays ? "keep world pose" : "keep local pose");
        GameObject& parent = Make("Parent");
        // The parent gets its pose before the box is attached, because keeping the world pose
        // works out the local one from the parent as it is at that moment.
        parent.transform().SetLocalPosition({10, 0, 0});
        parent.transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
        parent.transform().SetLocalScale({2, 2, 2});
        GameObject& box = Make("Box");
        box.transform().SetLocalPosition({1, 2, 3});
        box.transform().SetLocalRotation(Quaternion::Euler(0, 30, 0));
        box.transform().SetLocalScale({2, 2, 2});

        ASSERT_TRUE(box.transform().SetParent(&parent.transform(), c.worldPositionStays));
        EXPECT_EQ(box.transform().parent(), &parent.transform());
        EXPECT_TRUE(Near(box.transform().position(), c.position));
        EXPECT_TRUE(Near(box.transform().localPosition(), c.localPosition));
        EXPECT_TRUE(Near(box.transform().lossyScale(), c.lossyScale));
        EXPECT_TRUE(SameRotation(box.transform().rotation(), c.rotation));
    }
}

TEST_F(HierarchyTest, SetParentRefusesToMakeAnObjectItsOwnAncestor) {
    GameObject& a = Make("A");
    GameObject& b = Make("B", &a);
    GameObject& c = Make("C", &b);

    // Accepting any of these three would close a loop in the parent chain, and a walk up to the
    // root would never end.
    EXPECT_FALSE(a.transform().SetParent(&c.transform()));
    EXPECT_FALSE(a.transform().SetParent(&a.transform()));
    EXPECT_FALSE(b.transform().SetParent(&c.transform()));
    // A refused call changes nothing: parents, child counts and the list of roots are as before.
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_EQ(c.transform().parent(), &b.transform());
    EXPECT_EQ(b.transform().parent(), &a.transform());
    EXPECT_EQ(a.transform().childCount(), 1);
    EXPECT_EQ(scene->rootObjects().size(), 1u);

    // Moving up to a grandparent makes no loop. C leaves B and joins it under A, hence two
    // children.
    EXPECT_TRUE(c.transform().SetParent(&a.transform()));
    EXPECT_EQ(a.transform().childCount(), 2);
}

TEST_F(HierarchyTest, TransformPrintsItsObjectName) {
    EXPECT_EQ(Make("Trailer").transform().ToString(), "Trailer (Transform)");
}

}  // namespace
