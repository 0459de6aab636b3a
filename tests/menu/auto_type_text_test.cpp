// Typed text: one character every 0.2 s of game time, cleared when its object goes, typed once.
#include "menu/auto_type_text.h"
#include "platform/ui/widgets.h"
#include "scene_rig.h"

using namespace eng;

namespace {

class TypedText : public menu_test::SceneRig {
  protected:
    // The text is pasted into the JSON as it stands, so it must hold no quote, backslash or
    // control character that JSON would need escaped.
    void Begin(const std::string& text) {
        Load(R"({"objects": [{"name": "Holder", "children": [{"name": "Welcome", "components": [
            {"type": "Text", "fields": {"text": ")" +
             text + R"("}}, {"type": "AutoTypeText"}]}]}]})");
        Frames(1, kStep);  // typing starts before this frame's updates
        // Taken after that first frame, so a time passed to At counts from the end of the frame in
        // which typing began.
        started = engine.time().time;
    }
    // Runs frames until `seconds` of game time have passed since typing started.
    std::string At(double seconds) {
        // Times are absolute from the start, so successive calls must ascend; an earlier time runs
        // no frame. The small slack keeps rounding in the summed 0.05 s steps from costing an
        // extra frame.
        while (engine.time().time - started < seconds - 1e-9)
            Frames(1, kStep);
        return Label().text;
    }
    Text& Label() { return Get<Text>("Holder/Welcome"); }

    static constexpr double kStep = 0.05;
    double started = 0;
};

TEST_F(TypedText, TypesOneCharacterEveryFifthOfASecond) {
    Begin("abc");
    EXPECT_EQ(Get<AutoTypeText>("Holder/Welcome").word, "abc");
    EXPECT_EQ(Label().text, "");
    // Samples lie 0.05 s to either side of each 0.2 s step, so a difference of one frame at the
    // step itself does not matter.
    EXPECT_EQ(At(0.15), "");
    EXPECT_EQ(At(0.25), "a");
    EXPECT_EQ(At(0.35), "a");
    EXPECT_EQ(At(0.45), "ab");
    EXPECT_EQ(At(0.65), "abc");
    EXPECT_EQ(At(2.0), "abc");
}

TEST_F(TypedText, ACharacterBeyondTheBasicPlaneTakesTwoSteps) {
    Begin(
        "a\xF0\x9F\x9A\x9A"
        "b");  // a, a truck emoji (two 16-bit units), b
    EXPECT_EQ(At(0.25), "a");
    EXPECT_EQ(At(0.45), "a") << "half of the pair shows nothing";
    EXPECT_EQ(At(0.65), "a\xF0\x9F\x9A\x9A");
    EXPECT_EQ(At(0.85),
              "a\xF0\x9F\x9A\x9A"
              "b");
}

TEST_F(TypedText, TypingWaitsInGameTime) {
    Begin("go");
    engine.time().timeScale = 0;
    // 40 frames of 0.05 s make 2 s, enough to type both letters if the time scale were ignored.
    Frames(40, kStep);
    EXPECT_EQ(Label().text, "");
    engine.time().timeScale = 1;
    started = engine.time().time;
    EXPECT_EQ(At(0.25), "g");
}

TEST_F(TypedText, DeactivatingClearsTheLabelAndTypingDoesNotStartAgain) {
    Begin("abcdef");
    EXPECT_EQ(At(0.45), "ab");
    Object("Holder").SetActive(false);
    EXPECT_EQ(Label().text, "");
    Object("Holder").SetActive(true);
    // 3 s would cover all six letters, which need 1.2 s.
    Frames(60, kStep);
    EXPECT_EQ(Label().text, "") << "typing runs once per component";
}

TEST_F(TypedText, AnEmptyLabelStaysEmpty) {
    Begin("");
    EXPECT_EQ(At(1.0), "");
}

}  // namespace
