// Buttons, sliders, fill images and rectangles as game code and scene data use them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui_test_util.h"

using namespace eng;
using ui_test::UiFixture;
using ui_test::UiProbe;

namespace {

// A button inside a panel, with one call bound in scene data to the probe. The nesting lets a test
// switch off the parent and leave the button's own flags alone.
class ButtonTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        Load(R"({"objects": [
          {"name": "Manager", "components": [{"type": "UiProbe", "id": "probe"}]},
          {"name": "Panel", "children": [{"name": "Retry", "components": [{"type": "Button", "fields": {
              "onClick": [{"target": {"ref": "probe"}, "method": "Ping"}]}}]}]}
        ]})");
        probe = &Get<UiProbe>("Manager");
        button = &Get<Button>("Panel/Retry");
    }
    UiProbe* probe = nullptr;
    Button* button = nullptr;
};

TEST_F(ButtonTest, PressDoesNothingUnlessActiveEnabledAndInteractable) {
    button->interactable = false;
    EXPECT_FALSE(button->IsInteractable());
    button->Press();
    button->interactable = true;
    button->SetEnabled(false);
    button->Press();
    button->SetEnabled(true);
    // Only the parent is switched off here; the button itself stays enabled and interactable, yet
    // must not respond.
    Object("Panel").SetActive(false);
    button->Press();
    // One check covers the three blocked presses, each of which had a single condition missing.
    EXPECT_TRUE(probe->calls.empty());

    Object("Panel").SetActive(true);
    button->Press();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"none"}));
}

TEST_F(ButtonTest, ListenersComeAndGoByIdAndBoundCallsStay) {
    std::vector<std::string> heard;
    int a = button->onClick.AddListener([&] { heard.push_back("a"); });
    int b = button->onClick.AddListener([&] { heard.push_back("b"); });
    EXPECT_NE(a, b);
    button->Press();
    button->onClick.RemoveListener(a);
    button->onClick.RemoveListener(12345);  // unknown ids are ignored
    button->Press();
    button->onClick.RemoveAllListeners();
    button->Press();
    // The first press reaches a and b, the second only b, and the third neither, because the
    // listeners are gone by then.
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(probe->calls.size(), 3u) << "the scene's bound call runs on every press";
    // Ids are not reused after removal.
    EXPECT_GT(button->onClick.AddListener([] {}), b);
}

TEST_F(ButtonTest, AListenerRemovedWhileTheEventRunsStillHearsThatPress) {
    int count = 0;
    int self = 0;
    // `self` is captured by reference because the id is known only once `AddListener` has
    // returned, after the lambda was made.
    self = button->onClick.AddListener([&] {
        ++count;
        button->onClick.RemoveListener(self);
    });
    button->Press();
    button->Press();
    EXPECT_EQ(count, 1);
}

TEST_F(UiFixture, SliderPassesItsValueToDynamicCallsOnlyWhenItChanges) {
    // Three kinds of bound call: a dynamic one that receives the slider's new value, one with a
    // fixed argument of 0.125, and one with no argument.
    Load(R"({"objects": [
      {"name": "Manager", "components": [{"type": "UiProbe", "id": "probe"}]},
      {"name": "Volume", "components": [{"type": "Slider", "fields": {"value": 0.25, "onValueChanged": [
          {"target": {"ref": "probe"}, "method": "SetVolume", "dynamic": true},
          {"target": {"ref": "probe"}, "method": "SetVolume", "float": 0.125},
          {"target": {"ref": "probe"}, "method": "Ping"}]}}]}
    ]})");
    auto& probe = Get<UiProbe>("Manager");
    auto& slider = Get<Slider>("Volume");
    std::vector<float> heard;
    slider.onValueChanged.AddListener([&](float v) { heard.push_back(v); });
    EXPECT_FLOAT_EQ(slider.value(), 0.25f);

    slider.SetValue(0.75f);
    // Bound calls run in the order the scene lists them. The probe formats floats with six
    // decimals, hence the trailing zeros.
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"float:0.750000", "float:0.125000", "none"}));
    slider.SetValue(0.75f);
    slider.SetValue(3);  // clamps to 1: a change
    slider.SetValue(2);  // still 1: no change
    // Moves the value to the minimum silently, so that the NaN on the next line brings no change
    // and no event.
    slider.SetValueWithoutNotify(0);
    slider.SetValue(std::numeric_limits<float>::quiet_NaN());  // NaN is the minimum, already there
    EXPECT_EQ(heard, (std::vector<float>{0.75f, 1.0f}));
    // Two real changes, to 0.75 and to 1, times three bound calls.
    EXPECT_EQ(probe.calls.size(), 6u);
    EXPECT_EQ(slider.value(), 0);

    // The argument type is checked at load time: a scene that binds a float event to an operation
    // taking an int is refused. The message names the component, the field and the index of the
    // call, so the entry can be found in the file.
    EXPECT_NE(LoadError(R"({"objects": [{"name": "M", "components": [{"type": "UiProbe", "id": "p"}]},
        {"name": "S", "components": [{"type": "Slider", "fields": {"onValueChanged": [
         {"target": {"ref": "p"}, "method": "SetLevel", "dynamic": true}]}}]}]})")
                  .find("Slider.onValueChanged[0].dynamic: a dynamic call passes a float, UiProbe.SetLevel "
                        "takes int"),
              std::string::npos);
}

TEST_F(UiFixture, SliderValueStaysWithinItsLimits) {
    GameObject& go = engine_.CreateObject("Speed");
    auto& s = go.AddComponent<Slider>();
    s.minValue = 10;
    s.maxValue = 20;
    s.SetValue(15);
    // The share of the way from minimum to maximum: (15 - 10) / (20 - 10) = 0.5.
    EXPECT_FLOAT_EQ(s.normalizedValue(), 0.5f);
    s.SetValue(5);
    EXPECT_EQ(s.value(), 10);
    s.SetValue(18);
    // 18 was valid when it was set. No setter runs after the limit drops, so the clamp has to
    // happen when the value is read.
    s.maxValue = 12;  // the stored value reads within the new limits
    EXPECT_EQ(s.value(), 12);
}

TEST(ImageFill, IsKeptBetweenZeroAndOneFromCodeTextAndSceneData) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One row feeds the same amount through three routes: the setter, the field's text form and
    // scene JSON. They must agree on `out`, with NaN counting as 0.
    struct Case {
        float in;
        const char* text;
        float out;
    };
    const Case cases[] = {{-1, "-1", 0}, {0, "0", 0}, {0.5f, "0.5", 0.5f},
                          {1, "1", 1},   {2, "2", 1}, {nan, "nan", 0}};
    // There is no fixture here to register the types, and the field lookup below needs them.
    RegisterUiTypes();
    const FieldInfo* field = TypeRegistry::Get().Ensure<Image>().Field("fillAmount");
    ASSERT_NE(field, nullptr);
    // Reading a field takes a context for looking up ids. A fill amount refers to no object, so
    // this one throws if it is ever asked.
    class NoIds final : public ReadContext {
        Object& Resolve(const std::string& id) const override { throw DataError("unknown id '" + id + "'"); }
    } ctx;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Image fromCode, fromText, fromData;
        fromCode.SetFillAmount(c.in);
        EXPECT_EQ(fromCode.fillAmount(), c.out);
        ASSERT_TRUE(field->fromText(&fromText, c.text));
        EXPECT_EQ(fromText.fillAmount(), c.out);
        // Scene data cannot hold a NaN; null (how one would be written) stands for it.
        field->read(&fromData, std::isnan(c.in) ? Json(nullptr) : Json(c.in), ctx);
        EXPECT_EQ(fromData.fillAmount(), c.out);
        // Writing gives the clamped amount, not the one read: 2 comes back out as 1.
        EXPECT_EQ(field->write(&fromData), Json(c.out));
    }
    Image img;
    EXPECT_FALSE(field->fromText(&img, "half"));
    EXPECT_EQ(img.fillAmount(), 1) << "a new image is full, and bad text leaves it so";
}

TEST_F(UiFixture, FillAmountFromASceneFileIsClamped) {
    Load(R"({"objects": [{"name": "Fuel", "components": [{"type": "Image", "fields":
        {"fillAmount": 1.5, "sprite": "gauge", "color": "#FF0000"}}]}]})");
    auto& img = Get<Image>("Fuel");
    // The file asks for 1.5; the loader must apply the same limit as the setter does.
    EXPECT_EQ(img.fillAmount(), 1);
    EXPECT_EQ(img.sprite.name(), "gauge");
    EXPECT_EQ(img.color, Color::red());
}

TEST_F(UiFixture, RectIsTheSizePlacedAroundThePivot) {
    auto& r = engine_.CreateObject("Box").AddComponent<RectTransform>();
    r.sizeDelta = {200, 50, 0};
    // The corner lies at minus pivot times size. With the pivot in the middle that is -0.5 * 200 =
    // -100 and -0.5 * 50 = -25.
    EXPECT_EQ(r.rect(), (Rect{-100, -25, 200, 50}));
    r.pivot = {0, 1, 0};
    // Pivot (0, 1) puts the corner at 0 and -1 * 50 = -50; the size does not change.
    EXPECT_EQ(r.rect(), (Rect{0, -50, 200, 50}));
}

}  // namespace
