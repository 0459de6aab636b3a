// Bound calls from scene data: what a press runs, in which order, and the one clear message for a
// binding that cannot work.
#include <gtest/gtest.h>

#include "ui_test_util.h"

using namespace eng;
using ui_test::UiBrake;
using ui_test::UiFixture;
using ui_test::UiProbe;

namespace {

// A menu whose Play button is bound to the manager with every kind of argument, plus whatever
// bindings a test adds in `extra`.
std::string MenuScene(const std::string& bindings) {
    // The bindings are spliced straight into the onClick array, so callers pass comma-separated
    // values with no trailing comma. Both the probe component and the object holding it have ids,
    // so a binding can reach the probe directly or through its object.
    return R"({"objects": [
      {"name": "Manager", "id": "manager", "components": [{"type": "UiProbe", "id": "probe"}]},
      {"name": "Garage", "id": "garage"},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "components": [{"type": "RectTransform"},
          {"type": "Button", "fields": {"onClick": [)" +
           bindings + R"(]}}]}]}
    ]})";
}

// One binding for each kind of argument, in the order the test expects them to run. SetVolume
// names the object and gives a type to pick the component on it. Focus comes twice because a null
// object still counts as an argument, unlike Ping, which is given none.
const char* kEveryKind = R"(
    {"target": {"ref": "probe"}, "method": "GP_Buttons_Fun", "text": "Home"},
    {"target": {"ref": "probe"}, "method": "SetLevel", "int": 3},
    {"target": {"ref": "manager"}, "type": "UiProbe", "method": "SetVolume", "float": 0.5},
    {"target": {"ref": "probe"}, "method": "SetSound", "bool": true},
    {"target": {"ref": "probe"}, "method": "Focus", "object": {"ref": "garage"}},
    {"target": {"ref": "probe"}, "method": "Focus", "object": null},
    {"target": {"ref": "probe"}, "method": "Ping"})";

// The listener is added in code after the load and still has to come last. The probe writes down
// the kind and value it received, so one list proves both the order and the argument passing.
TEST_F(UiFixture, PressRunsEveryBoundCallInOrderThenTheListeners) {
    Load(MenuScene(kEveryKind));
    auto& probe = Get<UiProbe>("Manager");
    auto& play = Get<Button>("Canvas/Play");
    play.onClick.AddListener([&] { probe.calls.push_back("listener"); });
    play.Press();
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"text:Home", "int:3", "float:0.500000", "bool:true",
                                                     "object:Garage", "object:null", "none", "listener"}));
    play.Press();
    // Seven bound calls and one listener make 8 entries a press, so 16 shows that a press uses
    // nothing up.
    EXPECT_EQ(probe.calls.size(), 16u);
}

// A bad binding has to fail at load, not at the press, and the message has to say where it stands.
// The cases cover wrong operations, wrong or surplus arguments, targets that cannot be resolved,
// missing or unknown keys, and an entry that is no binding at all.
TEST_F(UiFixture, BadBindingsStopTheLoadNamingTheField) {
    struct Case {
        const char* binding;
        const char* message;
    };
    // The texts are matched as parts of the error, so some leave out the object path and the one
    // with two arguments pins only the position.
    const Case cases[] = {
        {R"({"target": {"ref": "probe"}, "method": "Nope"})",
         "Canvas/Play: Button.onClick[0].method: UiProbe has no operation 'Nope'"},
        {R"({"target": {"ref": "probe"}, "method": "GP_Buttons_Fun", "int": 3})",
         "Canvas/Play: Button.onClick[0].method: UiProbe.GP_Buttons_Fun takes text, the binding gives int"},
        {R"({"target": {"ref": "probe"}, "method": "SetLevel"})",
         "Button.onClick[0].method: UiProbe.SetLevel takes int, the binding gives no argument"},
        {R"({"target": {"ref": "probe"}, "method": "Ping", "bool": false})",
         "Button.onClick[0].method: UiProbe.Ping takes no argument, the binding gives bool"},
        {R"({"target": {"ref": "probe"}, "method": "Blink"})",
         "Button.onClick[0].method: UiProbe.Blink is a routine"},
        {R"({"target": {"ref": "probe"}, "method": "SetLevel", "int": "3"})",
         "Button.onClick[0].int: expected int, got text"},
        {R"({"target": {"ref": "probe"}, "method": "SetLevel", "int": 3, "float": 3})", "Button.onClick[0]."},
        {R"({"target": {"ref": "manager"}, "method": "Ping"})",
         "Button.onClick[0].target: 'manager' is an object; give \"type\""},
        {R"({"target": {"ref": "garage"}, "type": "UiProbe", "method": "Ping"})",
         "Button.onClick[0].target: 'garage' has no UiProbe"},
        {R"({"target": {"ref": "manager"}, "type": "Lorry", "method": "Ping"})",
         "Button.onClick[0].type: unknown component type 'Lorry'"},
        {R"({"target": {"ref": "nobody"}, "method": "Ping"})",
         "Button.onClick[0].target: unknown id 'nobody'"},
        {R"({"method": "Ping"})", "Button.onClick[0].target: a bound call needs a target"},
        {R"({"target": {"ref": "probe"}})",
         "Button.onClick[0].method: a bound call needs the operation name"},
        {R"({"target": {"ref": "probe"}, "method": "Ping", "colour": 1})",
         "Button.onClick[0].colour: unknown key"},
        {R"({"target": {"ref": "probe"}, "method": "SetVolume", "dynamic": true})",
         "Button.onClick[0].dynamic: this event has no value to pass on"},
        {R"({"target": {"ref": "garage"}, "type": "GameObject", "method": "Destroy"})",
         "Button.onClick[0].method: GameObject has no operation 'Destroy'"},
        {R"("Ping")", "Button.onClick[0]: expected a bound call"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        // A good binding goes in front, so an index that was fixed at 0 would be caught.
        std::string error = LoadError(
            MenuScene(std::string(R"({"target": {"ref": "probe"}, "method": "Ping"}, )") + c.binding));
        // The second binding is the bad one: the index moves to [1].
        std::string want = c.message;
        // The 10 is the length of "onClick[0]" and has to change with that text.
        if (auto at = want.find("onClick[0]"); at != std::string::npos) want.replace(at, 10, "onClick[1]");
        EXPECT_NE(error.find(want), std::string::npos) << error;
        // Searching backwards from position 0 can match only at the very start, so this demands
        // the file name as a prefix.
        EXPECT_EQ(error.rfind("menu.json: ", 0), 0u) << error;
    }
}

// An object has operations of its own, reached by giving GameObject as the type. The panel starts
// inactive, which must not keep the binding from finding it or from switching it on.
TEST_F(UiFixture, ObjectTargetsCanShowAndHidePanels) {
    Load(R"({"objects": [
      {"name": "Settings", "id": "settings", "active": false},
      {"name": "Open", "components": [{"type": "Button", "fields": {"onClick": [
          {"target": {"ref": "settings"}, "type": "GameObject", "method": "SetActive", "bool": true}]}}]},
      {"name": "Close", "components": [{"type": "Button", "fields": {"onClick": [
          {"target": {"ref": "settings"}, "type": "GameObject", "method": "SetActive", "bool": false}]}}]}
    ]})");
    EXPECT_FALSE(Object("Settings").activeSelf());
    Get<Button>("Open").Press();
    EXPECT_TRUE(Object("Settings").activeSelf());
    Get<Button>("Close").Press();
    EXPECT_FALSE(Object("Settings").activeSelf());
    // Argument kinds are checked for the object's own operations as well: an int of 1 is not taken
    // as true.
    EXPECT_NE(LoadError(R"({"objects": [{"name": "S", "id": "s"}, {"name": "B", "components": [
        {"type": "Button", "fields": {"onClick": [{"target": {"ref": "s"}, "type": "GameObject",
         "method": "SetActive", "int": 1}]}}]}]})")
                  .find("GameObject.SetActive takes bool, the binding gives int"),
              std::string::npos);
}

// The middle of three calls has lost its target and the first one throws, yet the third and the
// later listener must still run. Each failure leaves its own log line.
TEST_F(UiFixture, AFailingOrDestroyedTargetIsLoggedAndTheRestStillRun) {
    Load(R"({"objects": [
      {"name": "Manager", "components": [{"type": "UiProbe", "id": "probe"}]},
      {"name": "Doomed", "components": [{"type": "UiProbe", "id": "doomed"}]},
      {"name": "Go", "components": [{"type": "Button", "fields": {"onClick": [
          {"target": {"ref": "probe"}, "method": "Fail"},
          {"target": {"ref": "doomed"}, "method": "Ping"},
          {"target": {"ref": "probe"}, "method": "SetLevel", "int": 7}]}}]}
    ]})");
    auto& probe = Get<UiProbe>("Manager");
    auto& go = Get<Button>("Go");
    go.onClick.AddListener([] { throw std::runtime_error("listener broke"); });
    go.onClick.AddListener([&] { probe.calls.push_back("listener"); });
    // A frame passes before the press, so the binding meets a target that is already gone.
    Destroy(Object("Doomed"));
    Frames(1);

    go.Press();
    // The probe notes "fail" before it throws, so that entry shows the call was made. The
    // destroyed target leaves no entry, and the listener that threw did not stop the one after it.
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"fail", "int:7", "listener"}));
    EXPECT_TRUE(Log::Get().Contains("Bound call UiProbe.Fail failed: probe broke"));
    EXPECT_TRUE(Log::Get().Contains("Bound call UiProbe.Ping skipped: its target was destroyed"));
    EXPECT_TRUE(Log::Get().Contains("Event listener failed: listener broke"));
}

// References inside the copied tree move to the copy, while those pointing out of it stay as they
// were. This holds for arguments as well as targets: Focus still calls the manager's probe but is
// handed the cloned card.
TEST_F(UiFixture, ACopiedButtonCallsTheCopyOfATargetInsideItAndKeepsOutsideTargets) {
    Load(R"({"objects": [
      {"name": "Manager", "components": [{"type": "UiProbe", "id": "outside"}]},
      {"name": "Card", "id": "card", "components": [{"type": "UiProbe", "id": "inside"}], "children": [
        {"name": "Buy", "components": [{"type": "Button", "fields": {"onClick": [
            {"target": {"ref": "inside"}, "method": "Ping"},
            {"target": {"ref": "outside"}, "method": "Focus", "object": {"ref": "card"}}]}}]}]}
    ]})");
    // Set on the original button only, so it fails the test if copying carries listeners along.
    Get<Button>("Card/Buy").onClick.AddListener([] { ADD_FAILURE() << "listeners are not copied"; });
    GameObject& copy = engine_.Instantiate(Object("Card"));
    copy.GetComponentInChildren<Button>()->Press();
    EXPECT_EQ(copy.GetComponent<UiProbe>()->calls, (std::vector<std::string>{"none"}));
    // The original card's probe has to stay empty, or the copied button would still be calling the
    // card it was made from.
    EXPECT_TRUE(Get<UiProbe>("Card").calls.empty());
    EXPECT_EQ(Get<UiProbe>("Manager").calls, (std::vector<std::string>{"object:Card(Clone)"}));
}

// Press and release are bound to separate operations, so the pedal's state follows the two pointer
// events. A click in between has no binding and must leave the pedal held.
TEST_F(UiFixture, BrakePedalActsOnPointerDownAndUp) {
    Load(R"({"objects": [
      {"name": "Truck", "components": [{"type": "UiBrake", "id": "brake"}]},
      {"name": "BrakeButton", "components": [{"type": "EventTrigger", "fields": {
          "onPointerDown": [{"target": {"ref": "brake"}, "method": "brake_down"}],
          "onPointerUp": [{"target": {"ref": "brake"}, "method": "brake_up"}]}}]}
    ]})");
    auto& brake = Get<UiBrake>("Truck");
    auto& trigger = Get<EventTrigger>("BrakeButton");
    trigger.PointerDown();
    EXPECT_TRUE(brake.held);
    trigger.PointerClick();  // nothing bound: nothing happens
    trigger.PointerUp();
    EXPECT_FALSE(brake.held);

    // Two ways of being off are tried one at a time: first the trigger disabled on an active
    // object, then the trigger enabled on an inactive object. Either alone has to block the press,
    // so the count stays at 1.
    trigger.SetEnabled(false);
    trigger.PointerDown();
    trigger.SetEnabled(true);
    Object("BrakeButton").SetActive(false);
    trigger.PointerDown();
    EXPECT_FALSE(brake.held);
    EXPECT_EQ(brake.presses, 1);
}

// If the controls vanish under a finger, its release may come too late or go unheard, and the
// brake would stay on. The trigger therefore sends the release itself as it goes, and must not
// send it again when the finger lifts.
TEST_F(UiFixture, APedalHeldWhenItGoesAwayIsLetGoOnce) {
    Load(R"({"objects": [
      {"name": "Truck", "components": [{"type": "UiBrake", "id": "brake"}]},
      {"name": "Controls", "children": [
        {"name": "BrakeButton", "components": [{"type": "EventTrigger", "fields": {
          "onPointerDown": [{"target": {"ref": "brake"}, "method": "brake_down"}],
          "onPointerUp": [{"target": {"ref": "brake"}, "method": "brake_up"}]}}]}]}
    ]})");
    auto& brake = Get<UiBrake>("Truck");
    auto& trigger = Get<EventTrigger>("Controls/BrakeButton");
    int ups = 0;
    // The brake's held flag looks the same after one release or two, so this entry counts them. It
    // also shows that entries added in code hear the release along with the bound call.
    trigger.AddEntry(EventTriggerType::PointerUp, [&ups](const PointerEventData&) { ++ups; });
    struct Case {
        const char* name;
        bool disableOnly;  // the trigger switched off rather than its controls hidden
    };
    for (Case c : {Case{"controls hidden", false}, Case{"trigger disabled", true}}) {
        SCOPED_TRACE(c.name);
        ups = 0;
        // The same finger is used for the press, the late release and the second press, so the
        // trigger has to forget the finished press without ignoring that finger from then on.
        PointerEventData finger;
        finger.pointerId = 3;
        trigger.Dispatch(EventTriggerType::PointerDown, finger);
        // Stops here if the press did not land, as the release checks below would then prove
        // nothing.
        ASSERT_TRUE(brake.held);
        if (c.disableOnly)
            trigger.SetEnabled(false);
        else
            Object("Controls").SetActive(false);
        // No release has been dispatched yet, so the pedal can only have been let go by the
        // trigger going away.
        EXPECT_FALSE(brake.held) << "let go as it went";
        EXPECT_EQ(ups, 1);
        if (c.disableOnly)
            trigger.SetEnabled(true);
        else
            Object("Controls").SetActive(true);
        // The finger's own release comes later: already heard.
        trigger.Dispatch(EventTriggerType::PointerUp, finger);
        // Still 1, although the trigger is back on and has just been given the finger's release.
        EXPECT_EQ(ups, 1);
        // A new press of the same finger works as ever.
        trigger.Dispatch(EventTriggerType::PointerDown, finger);
        EXPECT_TRUE(brake.held);
        trigger.Dispatch(EventTriggerType::PointerUp, finger);
        EXPECT_FALSE(brake.held);
        // One release came from going away and one from the new press; the late one in between
        // added none.
        EXPECT_EQ(ups, 2);
    }
    // Nothing held: going away releases nothing.
    ups = 0;
    // The last press was released in the loop, so hiding the controls has no press left to end.
    Object("Controls").SetActive(false);
    EXPECT_EQ(ups, 0);
}

}  // namespace
