// The alert dialog: its variants, tap-to-close, the self-hiding alert in game time, the yes/no
// callbacks and the message box sized to its wrapped text.
#include <functional>
#include <string>
#include <vector>

#include "menu/alert_message.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/widgets.h"
#include "scene_rig.h"

using namespace eng;

namespace {

// A 1000 x 600 canvas with the dialog; the message box starts narrow so a single sizing pass
// would measure the message at the wrong width.
std::string DialogScene(int padding = 20, bool second = false) {
    // Both dialogs use this same field text, so a second one refers to the same panel, buttons and
    // message as the first.
    std::string fields = R"("alertPanel": {"ref": "panel"}, "titleText": {"ref": "title"},
        "messageText": {"ref": "message"}, "dialogueBoxRect": {"ref": "box"}, "canvasRect": {"ref": "canvas"},
        "yesButton": {"ref": "yes"}, "noButton": {"ref": "no"}, "okayButton": {"ref": "okay"},
        "paddingPercentageHorizontal": )" +
                         std::to_string(padding);
    std::string extra =
        second ? R"(, {"name": "SecondDialog", "components": [{"type": "AlertMessage", "fields": {)" +
                     fields + "}}]}"
               : "";
    // The panel starts inactive, and the message is anchored to all four sides of the box with no
    // extra size, so its width follows the box.
    return R"({"objects": [{"name": "Canvas", "components": [
        {"type": "Canvas", "fields": {"referenceWidth": 1000, "referenceHeight": 600}},
        {"type": "RectTransform", "id": "canvas"}], "children": [
      {"name": "Dialog", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [1000, 600, 0]}},
                                        {"type": "AlertMessage", "fields": {)" +
           fields + R"(}}], "children": [
        {"name": "Panel", "id": "panel", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}],
         "children": [
          {"name": "TitleRow", "components": [{"type": "RectTransform"}], "children": [
            {"name": "Title", "components": [{"type": "RectTransform"}, {"type": "Text", "id": "title"}]}]},
          {"name": "Box", "components": [{"type": "RectTransform", "id": "box", "fields": {"sizeDelta": [200, 40, 0]}}],
           "children": [{"name": "Message", "components": [
             {"type": "RectTransform", "fields": {"anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0]}},
             {"type": "Text", "id": "message", "fields": {"fontSize": 20, "wrap": false}}]}]},
          {"name": "Yes", "components": [{"type": "Button", "id": "yes"}]},
          {"name": "No", "components": [{"type": "Button", "id": "no"}]},
          {"name": "Okay", "components": [{"type": "Button", "id": "okay"}]}]}]}]})" +
           extra + "]}";
}

// Twenty nine-letter words: with the fallback metric at size 20 (10 units a character) eight fit
// in 800 units (79 characters), so the message wraps to three lines of 25 units.
std::string TwentyWords() {
    // Each word is eight a's and a letter from a to t, which keeps the words distinct. Eight words
    // with their spaces take 79 characters, or 790 units; a ninth would need 890, so the lines
    // hold 8, 8 and 4 words.
    std::string m;
    for (int i = 0; i < 20; ++i)
        m += (i ? " " : "") + std::string("aaaaaaaa") + static_cast<char>('a' + i);
    return m;
}

// Each test starts with the dialog loaded and one frame run. The helpers look objects up by path
// on every call, so they still work after a test loads another scene.
class Alert : public menu_test::SceneRig {
  protected:
    void SetUp() override {
        // Installed before the scene loads, so that text is measured the same way whatever fonts
        // the machine has.
        TextMetrics::Install(std::make_unique<FallbackTextMetrics>());
        Load(DialogScene());
        Frames(1);
        alert = AlertMessage::Instance.get();
        ASSERT_NE(alert, nullptr);
    }
    // Removes the fallback again, so that it does not leak into tests that run later.
    void TearDown() override { TextMetrics::Install(nullptr); }

    GameObject& Panel() { return Object("Canvas/Dialog/Panel"); }
    bool Shown() { return Panel().activeSelf(); }
    // A tap on the dialog panel.
    void Tap() {
        for (EventTrigger* t : Panel().GetComponents<EventTrigger>())
            t->PointerClick();
    }
    bool ButtonShown(const char* name) {
        return Object(std::string("Canvas/Dialog/Panel/") + name).activeSelf();
    }
    // Adds up the tap entries of all listeners on the panel, as there may be more than one while
    // an old listener is being destroyed.
    size_t ClickEntries() {
        size_t n = 0;
        for (EventTrigger* t : Panel().GetComponents<EventTrigger>())
            n += t->EntryCount(EventTriggerType::PointerClick);
        return n;
    }

    // Belongs to the scene loaded in SetUp. Tests that load another scene go through
    // AlertMessage::Instance instead.
    AlertMessage* alert = nullptr;
};

struct Variant {
    const char* name;
    std::function<void(AlertMessage&)> show;
    // Whether a tap on the panel closes this variant; those that wait for a button must ignore the
    // tap.
    bool tapCloses;
    bool yes, no, okay;
};

TEST_F(Alert, EachVariantShowsItsButtonsAndClosesOnATapOnlyWhereItMay) {
    const Variant variants[] = {
        {"plain", [](AlertMessage& a) { a.ShowAlert("Title", "Message"); }, true, false, false, false},
        {"okay", [](AlertMessage& a) { a.ShowAlert_Ok("Title", "Message"); }, false, false, false, true},
        {"yes/no", [](AlertMessage& a) { a.ShowAlert_YesNo("Title", "Message", {}, {}); }, false, true, true,
         false},
        {"auto-hide", [](AlertMessage& a) { a.ShowAlert_AutoHide("Title", "Message", 100); }, true, false,
         false, false},
    };
    // The variants run one after another on the same dialog, so this also shows that each call
    // resets the buttons the previous one left visible.
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        v.show(*alert);
        EXPECT_TRUE(Shown());
        EXPECT_TRUE(Object("Canvas/Dialog/Panel/TitleRow").activeSelf());
        EXPECT_EQ(Get<Text>("Canvas/Dialog/Panel/TitleRow/Title").text, "Title");
        EXPECT_EQ(Get<Text>("Canvas/Dialog/Panel/Box/Message").text, "Message");
        EXPECT_EQ(ButtonShown("Yes"), v.yes);
        EXPECT_EQ(ButtonShown("No"), v.no);
        EXPECT_EQ(ButtonShown("Okay"), v.okay);
        Frames(1);
        Tap();
        EXPECT_EQ(Shown(), !v.tapCloses);
        // Closes the variants that ignored the tap; the frame after it lets the dialog settle
        // before the next one is shown.
        alert->HideAlert();
        Frames(1);
    }
}

TEST_F(Alert, AnEmptyTitleHidesTheTitleRow) {
    alert->ShowAlert_Ok("", "Saved.");
    EXPECT_FALSE(Object("Canvas/Dialog/Panel/TitleRow").activeSelf());
    // The second call shows that the row comes back and does not stay hidden after one empty
    // title.
    alert->ShowAlert_Ok("Done", "Saved.");
    EXPECT_TRUE(Object("Canvas/Dialog/Panel/TitleRow").activeSelf());
}

TEST_F(Alert, TheMessageBoxIsEightyPercentOfTheCanvasAndAsTallAsTheWrappedText) {
    alert->ShowAlert_Ok("Note", TwentyWords());
    const RectTransform& box = Get<RectTransform>("Canvas/Dialog/Panel/Box");
    const Text& message = Get<Text>("Canvas/Dialog/Panel/Box/Message");
    // The padding of 20 percent leaves 1000 * 80 / 100 = 800 units.
    EXPECT_FLOAT_EQ(box.width(), 800);
    EXPECT_EQ(message.Lines().size(), 3u);
    EXPECT_FLOAT_EQ(box.height(), 3 * 25);
    // The scene file sets wrap to false, so a true value here must have come from the dialog.
    EXPECT_TRUE(message.wrap);
    EXPECT_TRUE(message.overflow);

    // box is a reference to the live component, so it shows the new height without being looked up
    // again.
    alert->ShowAlert_Ok("Note", "");
    EXPECT_FLOAT_EQ(box.height(), 0) << "an empty message needs no height";
}

TEST_F(Alert, TheMarginComesFromTheCanvasWidth) {
    // The percentage is the whole margin, not the margin per side: 0, 10 and 50 give widths of
    // 1000, 900 and 500.
    for (int padding : {0, 10, 50}) {
        SCOPED_TRACE(padding);
        // Loading replaces the scene, which is why the alert below goes through Instance and not
        // the alert pointer.
        Load(DialogScene(padding));
        Frames(1);
        AlertMessage::Instance->ShowAlert("", "x");
        EXPECT_FLOAT_EQ(Get<RectTransform>("Canvas/Dialog/Panel/Box").width(),
                        1000.0f * (100 - padding) / 100);
    }
}

TEST_F(Alert, WithTheGameFontTheBoxTakesTheWrappedMessageHeight) {
    // Drops the fallback that SetUp installed, so the real font measures the text.
    TextMetrics::Install(nullptr);
    if (TextMetrics::Get().Name() != "DejaVu Sans") GTEST_SKIP() << "DejaVu Sans is not installed here";
    alert->ShowAlert_Ok("Note", TwentyWords() + " " + TwentyWords());
    const RectTransform& box = Get<RectTransform>("Canvas/Dialog/Panel/Box");
    const Text& message = Get<Text>("Canvas/Dialog/Panel/Box/Message");
    EXPECT_FLOAT_EQ(box.width(), 800);
    const size_t lines = message.Lines().size();
    EXPECT_GT(lines, 1u);
    // The line count depends on real glyph widths, so the expected height is worked out from the
    // lines found and not from a fixed number.
    EXPECT_FLOAT_EQ(box.height(), static_cast<float>(lines) * TextMetrics::Get().LineHeight(20));
    for (const std::string& line : message.Lines())
        EXPECT_LE(TextMetrics::Get().Width(line, 20), 800);
}

TEST_F(Alert, AutoHideCountsGameTimeFrameByFrame) {
    // Frames of 0.25 s: the frame the alert is asked in counts first, so the time adds up to 3 s on
    // the eleventh frame after and the alert goes on the twelfth.
    Frames(1, 0.25);
    alert->ShowAlert_AutoHide("", "Saved", 3);
    EXPECT_TRUE(Shown());
    Frames(11, 0.25);
    EXPECT_TRUE(Shown());
    Frames(1, 0.25);
    EXPECT_FALSE(Shown());
    // The flag has to be cleared together with the panel, not just the panel hidden.
    EXPECT_FALSE(alert->showAlertCalled);
}

// Forty frames of 0.25 s would be 10 s, far beyond the 3 s asked for, but at a time scale of 0
// none of it counts. The 13 frames afterwards make 3.25 s, enough to hide the alert.
TEST_F(Alert, AutoHideStandsStillWhileTheGameIsPaused) {
    alert->ShowAlert_AutoHide("", "Paused", 3);
    engine.time().timeScale = 0;
    Frames(40, 0.25);
    EXPECT_TRUE(Shown());
    engine.time().timeScale = 1;
    Frames(13, 0.25);
    EXPECT_FALSE(Shown());
}

// The second alert is asked for after eight frames and must get its full 3 s. It is still up after
// 5 + 6 = 11 frames and goes on the twelfth, counted from its own start.
TEST_F(Alert, ASecondAutoHideReplacesTheFirstTimer) {
    Frames(1, 0.25);
    alert->ShowAlert_AutoHide("", "first", 3);
    Frames(8, 0.25);
    alert->ShowAlert_AutoHide("", "second", 3);
    Frames(5, 0.25);  // the first would have hidden by now
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Get<Text>("Canvas/Dialog/Panel/Box/Message").text, "second");
    Frames(6, 0.25);
    EXPECT_TRUE(Shown());
    Frames(1, 0.25);
    EXPECT_FALSE(Shown());
}

// Showing another kind of alert has to end the running timer; otherwise the 40 frames, 10 s in
// all, would hide an alert that waits for its button.
TEST_F(Alert, AnOkayAlertDuringAnAutoHideStaysUp) {
    alert->ShowAlert_AutoHide("", "going", 3);
    Frames(2, 0.25);
    alert->ShowAlert_Ok("Stay", "until okay");
    Frames(40, 0.25);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(alert->showAlertCalled);
    Get<Button>("Canvas/Dialog/Panel/Okay").Press();
    EXPECT_FALSE(Shown());
}

// Every callback adds its own label to calls, so the final comparison proves both which ones ran
// and in what order.
TEST_F(Alert, YesAndNoRunTheirCallbacksThenClose) {
    std::vector<std::string> calls;
    alert->ShowAlert_YesNo(
        "Quit?", "Really?", [&] { calls.push_back("yes"); }, [&] { calls.push_back("no"); });
    Get<Button>("Canvas/Dialog/Panel/Yes").Press();
    EXPECT_FALSE(Shown());
    Frames(1);  // the next alert comes up in a later frame than the tap that closed this one
    alert->ShowAlert_YesNo(
        "Quit?", "Really?", [&] { calls.push_back("yes 2"); }, [&] { calls.push_back("no 2"); });
    Get<Button>("Canvas/Dialog/Panel/No").Press();
    EXPECT_FALSE(Shown());
    // The callbacks stay stored until the next yes/no alert.
    alert->ShowAlert_Ok("", "");
    // Called directly because an okay alert hides the yes button. It runs "yes 2", which was
    // stored by the last yes/no alert but not run when No was pressed.
    alert->OnClick_YesButton();
    EXPECT_EQ(calls, (std::vector<std::string>{"yes", "no 2", "yes 2"}));

    Frames(1);
    // Empty callbacks replace the stored ones, so pressing Yes must leave the count at three.
    alert->ShowAlert_YesNo("", "", {}, {});
    Get<Button>("Canvas/Dialog/Panel/Yes").Press();
    EXPECT_FALSE(Shown()) << "an empty callback is skipped and the button still closes";
    EXPECT_EQ(calls.size(), 3u);
}

// Starts from the one entry made on activation, and two plain alerts bring it to three. An okay
// alert removes them all at once, while the listener component itself is gone only after the next
// frame.
TEST_F(Alert, EachRegistrationAddsAnEntryAndUnregisteringDestroysTheListener) {
    EXPECT_EQ(ClickEntries(), 1u) << "registered when the dialog became active";
    alert->ShowAlert("", "one");
    alert->ShowAlert("", "two");
    EXPECT_EQ(ClickEntries(), 3u);

    alert->ShowAlert_Ok("", "okay");
    EXPECT_EQ(ClickEntries(), 0u);
    Frames(1);
    EXPECT_TRUE(Panel().GetComponents<EventTrigger>().empty());

    // Unregister and register again in one frame: the new entry goes to a new listener, not to the
    // one on its way out.
    alert->ShowAlert("", "plain");
    alert->ShowAlert_Ok("", "okay");
    alert->ShowAlert("", "plain again");
    // Goes to every listener on the panel, the outgoing one included; the alert closes only if the
    // new entry is on one of them.
    Tap();
    EXPECT_FALSE(Shown());
    Frames(1);
    // After the frame only the new listener remains, with its single entry.
    ASSERT_EQ(Panel().GetComponents<EventTrigger>().size(), 1u);
    EXPECT_EQ(ClickEntries(), 1u);
}

TEST_F(Alert, DeactivatingTheDialogUnregistersAndReactivatingRegisters) {
    Object("Canvas/Dialog").SetActive(false);
    Frames(1);
    EXPECT_TRUE(Panel().GetComponents<EventTrigger>().empty());
    Object("Canvas/Dialog").SetActive(true);
    // Checked without running a frame: registration happens as part of the activation itself.
    EXPECT_EQ(ClickEntries(), 1u);
}

TEST_F(Alert, ASecondDialogRemovesItself) {
    // The second dialog refers to the same panel, so if it registered too, the panel would have
    // two tap entries.
    Load(DialogScene(20, true));
    Frames(1);
    ASSERT_TRUE(AlertMessage::Instance);
    // The dialog that came first keeps the Instance, and the later one is gone from the scene
    // after one frame.
    EXPECT_EQ(AlertMessage::Instance->gameObject().name(), "Dialog");
    EXPECT_EQ(engine.activeScene()->FindPath("SecondDialog"), nullptr);
    EXPECT_EQ(ClickEntries(), 1u) << "the second one added no tap listener";
    // The remaining dialog must still work: removing the second must not take away the first one's
    // listener on the shared panel.
    AlertMessage::Instance->ShowAlert("", "x");
    Tap();
    EXPECT_FALSE(Shown());
}

}  // namespace
