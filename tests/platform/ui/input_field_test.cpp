// A name box: typing lands in its label, within the limit in characters (not bytes), without
// control characters or broken UTF-8; the hint shows only while the label is empty; the focus
// lives only while the box is on screen.
#include <gtest/gtest.h>

#include <string>

#include "ui_test_util.h"

using namespace eng;
using ui_test::UiFixture;

namespace {

// Types into a text box through its own calls and checks the label, hint and focus that result.
// The box, its label and its hint sit under one panel, so a test can hide them all through their
// parent. Each test starts from a freshly loaded scene with an empty label and a limit of five.
// The pointers kept here belong to that scene.
class InputFieldTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        Load(R"({"objects": [{"name": "Panel", "children": [
          {"name": "NameInput", "components": [{"type": "InputField", "fields": {
              "textComponent": {"ref": "text"}, "placeholder": {"ref": "hint"}, "characterLimit": 5}}],
           "children": [
             {"name": "Placeholder", "id": "hint", "components": [{"type": "Text", "fields": {"text": "Name"}}]},
             {"name": "Text", "id": "text", "components": [{"type": "Text"}]}]}]}]})");
        field = &Get<InputField>("Panel/NameInput");
        label = &Get<Text>("Panel/NameInput/Text");
        hint = &Object("Panel/NameInput/Placeholder");
    }
    InputField* field = nullptr;
    Text* label = nullptr;
    GameObject* hint = nullptr;
};

TEST_F(InputFieldTest, SceneDataWiresTheLabelAndTheHint) {
    EXPECT_EQ(field->textComponent.get(), label);
    EXPECT_EQ(field->placeholder.get(), hint);
    EXPECT_EQ(field->characterLimit, 5);
}

TEST_F(InputFieldTest, TypedTextIsFilteredAndLimitedInCodePoints) {
    struct Case {
        const char* name;
        std::string typed;
        std::string label;
    };
    // The first multi-byte case is 2 + 3 + 4 + 1 + 1 = 11 bytes but five characters, so it fits. A
    // broken sequence is dropped without taking the good letter after it. Some literals are split
    // because a following b or c would be read as part of the hex escape.
    const Case cases[] = {
        {"plain", "Ann", "Ann"},
        {"over the limit", "Annabel", "Annab"},
        // Five characters of two, three and four bytes each fit a limit of five.
        {"multi-byte",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x9A"
         "ab",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x9A"
         "ab"},
        {"multi-byte over the limit", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"control characters", "A\nn\tn\x7F\xC2\x85!", "Ann!"},
        {"broken sequences",
         "A\xC3"
         "b\xA9"
         "c\xE2\x82",
         "Abc"},
        {"overlong and surrogate",
         "x\xC0\xAF"
         "y\xED\xA0\x80z",
         "xyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Text already in the label counts towards the limit, so each case has to start empty.
        label->text.clear();
        field->Append(c.typed);
        EXPECT_EQ(label->text, c.label);
    }
}

// Four characters are there already, so only the x of xyz fits. With the limit at zero all 40 more
// go in: 5 + 40 = 45.
TEST_F(InputFieldTest, TheLimitCountsWhatIsAlreadyThereAndZeroMeansNone) {
    label->text = "Anne";
    field->Append("xyz");
    EXPECT_EQ(label->text, "Annex");
    field->characterLimit = 0;
    field->Append(std::string(40, 'y'));
    EXPECT_EQ(label->text.size(), 45u);
}

// The steps take off four bytes, then two, then one; cutting a single byte would leave broken
// UTF-8 behind.
TEST_F(InputFieldTest, BackspaceTakesOffOneWholeCharacter) {
    field->characterLimit = 0;
    field->Append("a\xC3\xA9\xF0\x9F\x9A\x9A");
    field->Backspace();
    EXPECT_EQ(label->text, "a\xC3\xA9");
    field->Backspace();
    EXPECT_EQ(label->text, "a");
    field->Backspace();
    field->Backspace();  // nothing left: nothing happens
    EXPECT_EQ(label->text, "");
}

// Append and Backspace switch the hint at once, with no frame in between. Text written straight to
// the label bypasses them, so the hint catches up only when a frame has run.
TEST_F(InputFieldTest, TheHintShowsOnlyWhileTheTextIsEmpty) {
    Frames(1);
    EXPECT_TRUE(hint->activeSelf());
    field->Append("A");
    EXPECT_FALSE(hint->activeSelf());
    field->Backspace();
    EXPECT_TRUE(hint->activeSelf());
    // Code that puts a stored name straight into the label hides the hint by the frame's end.
    label->text = "Ann";
    Frames(1);
    EXPECT_FALSE(hint->activeSelf());
    label->text.clear();
    Frames(1);
    EXPECT_TRUE(hint->activeSelf());
}

// The panel is hidden rather than the box itself, so the focus has to depend on the parents being
// active too. A refused request is not kept for later.
TEST_F(InputFieldTest, FocusNeedsTheFieldOnScreenAndGoesWhenItIsHidden) {
    Object("Panel").SetActive(false);
    field->Focus();
    EXPECT_FALSE(field->isFocused());
    Object("Panel").SetActive(true);
    field->Focus();
    EXPECT_TRUE(field->isFocused());
    Object("Panel").SetActive(false);
    EXPECT_FALSE(field->isFocused());
    Object("Panel").SetActive(true);
    EXPECT_FALSE(field->isFocused()) << "coming back does not give the focus back";
}

// Nothing is wired to this box, so typing has nowhere to go and its text reads as empty.
TEST_F(InputFieldTest, AFieldWithoutALabelTakesNothingAndDoesNotFail) {
    auto& loose = engine_.CreateObject("Loose").AddComponent<InputField>();
    loose.Append("abc");
    loose.Backspace();
    EXPECT_EQ(loose.text(), "");
}

}  // namespace
