// Rectangle sizes under stretched anchors and on a canvas, and pointer-event listener entries.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/error_lines.h"
#include "ui_test_util.h"

using namespace eng;
using ui_test::UiFixture;
using ui_test::UiProbe;

namespace {

// Covers two things a screen relies on: how big a rectangle comes out from its anchors, margins
// and canvas, and how listener entries added in code run beside the calls bound in scene data.
// Each half has its own fixture, which loads a small scene after the shared setup. The size tests
// change a value and read the size straight back. The listener tests have bound calls and entries
// write to one probe list, so that their order can be compared.
class Rects : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        Load(R"({"objects": [{"name": "Canvas", "components": [
            {"type": "Canvas", "fields": {"referenceWidth": 1000, "referenceHeight": 600}}, {"type": "RectTransform"}],
          "children": [{"name": "Panel", "components": [{"type": "RectTransform", "fields": {
              "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "sizeDelta": [-100, -50, 0]}}], "children": [
            {"name": "Half", "components": [{"type": "RectTransform", "fields": {
                "anchorMin": [0, 0.5, 0], "anchorMax": [0.5, 0.5, 0], "sizeDelta": [10, 40, 0]}}]},
            {"name": "Fixed", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [120, 80, 0]}}]}]}]},
          {"name": "Loose", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [30, 20, 0]}}],
           "children": [{"name": "Child", "children": [{"name": "Grandchild", "components": [
               {"type": "RectTransform", "fields": {"anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0],
                                                     "sizeDelta": [5, 5, 0]}}]}]}]}]})");
    }
};

TEST_F(Rects, SizesFollowTheCanvasAndStretchedAnchors) {
    struct Case {
        const char* path;
        float width, height;
    };
    // A size is the parent's size times the gap between the anchors, plus sizeDelta. The panel is
    // 1000 - 100 by 600 - 50, and Half is 900 * 0.5 + 10 = 460 wide. Half's vertical anchors meet,
    // so its height is just the 40. Grandchild's parent has no rectangle, so stretching adds
    // nothing to its 5.
    const Case cases[] = {
        {"Canvas", 1000, 600},             // a root canvas is its layout size
        {"Canvas/Panel", 900, 550},        // stretched on both axes, less its margins
        {"Canvas/Panel/Half", 460, 40},    // half the panel's width plus 10
        {"Canvas/Panel/Fixed", 120, 80},   // anchors together: its own size
        {"Loose", 30, 20},                 // no canvas: its own size
        {"Loose/Child/Grandchild", 5, 5},  // its parent is not laid out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const RectTransform& r = Get<RectTransform>(c.path);
        EXPECT_FLOAT_EQ(r.width(), c.width);
        EXPECT_FLOAT_EQ(r.height(), c.height);
    }
    // No frame runs before the read, so the new width has to pass down at once: the panel becomes
    // 1900 and Half 1900 * 0.5 + 10 = 960.
    Get<Canvas>("Canvas").referenceWidth = 2000;
    EXPECT_FLOAT_EQ(Get<RectTransform>("Canvas/Panel/Half").width(), 960);
}

TEST_F(Rects, SetSizeKeepsTheAnchors) {
    auto& half = Get<RectTransform>("Canvas/Panel/Half");
    half.SetSize(300, 70);
    EXPECT_FLOAT_EQ(half.width(), 300);
    EXPECT_FLOAT_EQ(half.height(), 70);
    // The anchors already span 450 of the panel's 900, so a width of 300 needs a sizeDelta of
    // -150.
    EXPECT_FLOAT_EQ(half.sizeDelta.x, 300 - 450);
    EXPECT_EQ(half.anchorMax.x, 0.5f);
    // Sizing one axis has to leave the other alone, so the width is checked again.
    half.SetSizeWithCurrentAnchors(Axis::Vertical, 10);
    EXPECT_FLOAT_EQ(half.width(), 300);
    EXPECT_FLOAT_EQ(half.height(), 10);
    auto& fixed = Get<RectTransform>("Canvas/Panel/Fixed");
    fixed.SetSize(800, 200);
    // The corner lies at minus half the size, -800 / 2 and -200 / 2, so the rectangle is centred
    // on its own origin.
    EXPECT_EQ(fixed.rect(), (Rect{-400, -100, 800, 200}));
}

// --- listener entries ------------------------------------------------------------------------

class Listener : public UiFixture {
  protected:
    // The bound Ping writes "none" to the probe, which marks in every list where the scene's own
    // call ran.
    void SetUp() override {
        UiFixture::SetUp();
        Load(R"({"objects": [
          {"name": "Manager", "components": [{"type": "UiProbe", "id": "probe"}]},
          {"name": "Panel", "components": [{"type": "EventTrigger", "fields": {
              "onPointerClick": [{"target": {"ref": "probe"}, "method": "Ping"}]}}]}]})");
        probe = &Get<UiProbe>("Manager");
        trigger = &Get<EventTrigger>("Panel");
    }
    // The text is copied into the returned function, as the argument may be gone by the time an
    // event runs it. The probe is looked up through the fixture at that moment.
    std::function<void(const PointerEventData&)> Note(const std::string& what) {
        return [this, what](const PointerEventData&) { probe->calls.push_back(what); };
    }
    UiProbe* probe = nullptr;
    EventTrigger* trigger = nullptr;
};

// Entries run in the order they were added, though one for another event was added between them.
// The release has neither a binding nor an entry and leaves no trace.
TEST_F(Listener, EntriesRunAfterTheBoundCallsForTheirEventOnly) {
    trigger->AddEntry(EventTriggerType::PointerClick, Note("click a"));
    trigger->AddEntry(EventTriggerType::PointerDown, Note("down"));
    trigger->AddEntry(EventTriggerType::PointerClick, Note("click b"));
    EXPECT_EQ(trigger->EntryCount(EventTriggerType::PointerClick), 2u);
    trigger->PointerClick();
    trigger->PointerDown();
    trigger->PointerUp();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"none", "click a", "click b", "down"}));
}

TEST_F(Listener, EntriesAreRemovedByIdOrAllAtOnce) {
    const int a = trigger->AddEntry(EventTriggerType::PointerClick, Note("a"));
    const int b = trigger->AddEntry(EventTriggerType::PointerClick, Note("b"));
    EXPECT_NE(a, b);
    trigger->RemoveEntry(a);
    // No entry has this id, and removing it must neither fail nor touch entry b.
    trigger->RemoveEntry(4242);
    trigger->PointerClick();
    trigger->RemoveAllEntries();
    trigger->PointerClick();
    // The first click gives "none" and "b"; the second, after everything was removed, gives only
    // the bound call.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"none", "b", "none"})) << "scene bindings stay";
    EXPECT_TRUE(trigger->entries().empty());
}

// One entry throws and the next empties the list while it is being run. The entry after both still
// has its turn, so a round that has begun is finished with the entries it started with.
TEST_F(Listener, AFailingEntryIsLoggedAndAnEntryMayClearTheListDuringTheEvent) {
    testing_support::ExpectErrorLine("Event listener failed: x");
    trigger->AddEntry(EventTriggerType::PointerClick,
                      [](const PointerEventData&) { throw std::runtime_error("x"); });
    trigger->AddEntry(EventTriggerType::PointerClick,
                      [this](const PointerEventData&) { trigger->RemoveAllEntries(); });
    trigger->AddEntry(EventTriggerType::PointerClick, Note("last"));
    trigger->PointerClick();
    EXPECT_TRUE(Log::Get().Contains("Event listener failed: x"));
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"none", "last"}));
    trigger->PointerClick();
    // Two calls from the first click and one from the second: the list is empty now, so only the
    // bound call is left.
    EXPECT_EQ(probe->calls.size(), 3u);
}

// Entries go with the component that held them. Only the trigger is destroyed, so the panel
// remains and can take a new one, which starts with no entries.
TEST_F(Listener, NothingRunsWhileInactiveAndADestroyedListenerIsGone) {
    trigger->AddEntry(EventTriggerType::PointerClick, Note("entry"));
    Object("Panel").SetActive(false);
    trigger->PointerClick();
    EXPECT_TRUE(probe->calls.empty());
    Object("Panel").SetActive(true);
    Destroy(*trigger);
    Frames(1);
    EXPECT_EQ(Object("Panel").GetComponent<EventTrigger>(), nullptr);
    auto& fresh = Object("Panel").AddComponent<EventTrigger>();
    EXPECT_TRUE(fresh.entries().empty());
}

// Bound calls are scene data and are copied; entries were added in code and are not. The probe
// lies outside the copied panel, so the copy's click still reaches the original probe.
TEST_F(Listener, CopiesKeepTheBoundCallsButNotTheEntries) {
    trigger->AddEntry(EventTriggerType::PointerClick, Note("entry"));
    GameObject& copy = Instantiate(Object("Panel"));
    auto* copied = copy.GetComponent<EventTrigger>();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->entries().empty());
    copied->PointerClick();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"none"}));
}

}  // namespace
