// The prompt holders and the remote-configuration records: their scene data reads in, the rating
// dialog's sound helper and star count, and what a second rating dialog does.
#include <gtest/gtest.h>
#include <ostream>

#include "platform/engine/scene_file.h"
#include "services/firebase_remote_config_handler.h"
#include "services/in_app_review.h"
#include "services/store_prompts.h"
#include "services_rig.h"
#include "support/temp_dir.h"

using namespace eng;

namespace {

// Checks the prompt components in two ways: through scene text that is parsed, adopted as the
// active scene and compared field by field, and through components added by hand whose helpers are
// called directly. LoadScene registers the types the text uses before it parses, then repoints
// scene_ so that FindPath searches the loaded scene. The sound tests share the global AudioLog and
// Log, and clear both after their own set-up so that only the call under test is recorded.
class Prompts : public services_rig::ServicesRig {
  protected:
    // Loads a scene from text and makes it the active one.
    void LoadScene(const std::string& text) {
        RegisterUiTypes();
        scene_ = &engine_.AdoptScene(SceneLoader(dir_.path()).LoadText(text, "prompts.json", "Prompts", 0));
    }
    static void RegisterUiTypes() {
        // The registry is shared by the whole process and this runs in more than one test, so
        // registration uses Ensure, which has to bear being repeated.
        auto& r = TypeRegistry::Get();
        r.Ensure<Button>();
        r.Ensure<Text>();
        r.Ensure<AudioSource>();
    }
    testing_support::TempDir dir_;
};

TEST_F(Prompts, SceneDataFillsTheDialogAndTheRemoteRecords) {
    // References go by id and may point forward: "dialog" is used before the object with that id
    // appears. An id can belong to a component, as "audio" does, or to an object, as "submit"
    // does.
    LoadScene(R"({"scene": "Prompts", "objects": [
      {"name": "Review", "id": "review", "components": [
        {"type": "AudioSource", "id": "audio"},
        {"type": "InAppReview", "fields": {
          "ui": {"reviewDialog": {"ref": "dialog"}, "submitButton": {"ref": "submit"},
                 "laterButton": {"ref": "later"}, "Title": {"ref": "title"},
                 "stars": [{"ref": "s1"}, {"ref": "s2"}], "SelectedStars": 2},
          "audioManager": {"audioSource": {"ref": "audio"}, "sadClip": "sad", "happyClip": "happy",
                           "clickClip": "click", "openDialogClip": "open"}}}],
        "children": [
          {"name": "Dialog", "id": "dialog", "children": [
            {"name": "Submit", "id": "submit", "components": [{"type": "Button"}]},
            {"name": "Later", "id": "later", "components": [{"type": "Button"}]},
            {"name": "Title", "id": "title", "components": [{"type": "Text"}]},
            {"name": "Star1", "id": "s1"}, {"name": "Star2", "id": "s2"}]}]},
      {"name": "Remote", "components": [
        {"type": "FirebaseRemoteConfigHandler", "fields": {"RemoteData": [
          {"key": "interstitial_gap", "defaultvalue": "30", "valueType": "Number"},
          {"key": "show_banner", "value": "true", "valueType": "Bool"},
          {"key": "greeting"}]}}]},
      {"name": "Prompts", "components": [{"type": "InAppUpdate"}, {"type": "AttPermissionRequest"}]}
    ]})");

    InAppReview* review = InAppReview::Instance().get();
    // Stops the test before the pointer is used below if the dialog was not published on load.
    ASSERT_NE(review, nullptr);
    GameObject* dialog = scene_->FindPath("Review/Dialog");
    EXPECT_EQ(review->ui.reviewDialog.get(), dialog);
    // The reference names the object "submit", but the field holds a Button, so it must resolve to
    // the Button component on that object. The reviewDialog field above takes the object itself.
    EXPECT_EQ(review->ui.submitButton.get(),
              scene_->FindPath("Review/Dialog/Submit")->GetComponent<Button>());
    EXPECT_EQ(review->ui.laterButton.get(), scene_->FindPath("Review/Dialog/Later")->GetComponent<Button>());
    EXPECT_EQ(review->ui.Title.get(), scene_->FindPath("Review/Dialog/Title")->GetComponent<Text>());
    ASSERT_EQ(review->ui.stars.size(), 2u);
    EXPECT_EQ(review->ui.stars[1].get(), scene_->FindPath("Review/Dialog/Star2"));
    EXPECT_EQ(review->ui.SelectedStars, 2);
    EXPECT_EQ(review->audioManager.audioSource.get(),
              scene_->FindPath("Review")->GetComponent<AudioSource>());
    EXPECT_EQ(review->audioManager.openDialogClip.name(), "open");

    auto* remote = scene_->FindPath("Remote")->GetComponent<FirebaseRemoteConfigHandler>();
    // The three records differ in which keys they leave out, so an absent defaultvalue, value or
    // valueType must not stop the load.
    ASSERT_EQ(remote->RemoteData.size(), 3u);
    EXPECT_EQ(remote->RemoteData[0].key, "interstitial_gap");
    EXPECT_EQ(remote->RemoteData[0].defaultvalue, "30");
    EXPECT_EQ(remote->RemoteData[0].valueType, FirebaseRemoteConfigHandler::Type::Number);
    EXPECT_EQ(remote->RemoteData[1].value, "true");
    EXPECT_EQ(remote->RemoteData[1].valueType, FirebaseRemoteConfigHandler::Type::Bool);
    EXPECT_EQ(remote->RemoteData[2].valueType, FirebaseRemoteConfigHandler::Type::String) << "the default";
    // Loading fills only the RemoteData list. The dictionary stays empty and the component stays
    // uninitialised, so reading the records does not by itself make them available for lookup.
    EXPECT_TRUE(remote->dict.empty());
    EXPECT_FALSE(remote->initialized);
    EXPECT_FALSE(FirebaseRemoteConfigHandler::Instance()) << "nothing publishes it";
    EXPECT_NE(scene_->FindPath("Prompts")->GetComponent<AttPermissionRequest>(), nullptr);
}

TEST_F(Prompts, ABadValueTypeStopsTheLoadNamingTheField) {
    // Called directly because this test does not go through LoadScene. The types must still be
    // known, so that the load fails on the bad value and not on something earlier.
    RegisterUiTypes();
    try {
        SceneLoader(dir_.path())
            .LoadText(R"({"scene": "P", "objects": [{"name": "Remote", "components": [
          {"type": "FirebaseRemoteConfigHandler", "fields": {"RemoteData": [{"key": "k", "valueType": "Float"}]}}]}]})",
                      "bad.json", "P", 0);
        // Reached only if the bad text was accepted. An exception of another type is not caught
        // here and fails the test as well.
        FAIL() << "loaded";
    } catch (const SceneError& e) {
        EXPECT_NE(std::string(e.what()).find("valueType"), std::string::npos) << e.what();
    }
}

// A case for the sound helper. The AudioSource exists on the object in every row; source says only
// whether the helper is given it, and plays is the number of sound log entries expected.
struct SoundRow {
    const char* label;
    bool source;
    const char* clip;
    size_t plays;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const SoundRow& r, std::ostream* os) {
    *os << r.label;
}

class PlaySound : public Prompts, public ::testing::WithParamInterface<SoundRow> {};

TEST_P(PlaySound, PlaysOnceOverWhatIsPlayingOrStaysSilent) {
    const SoundRow& row = GetParam();
    GameObject& go = Object("Review");
    auto& source = go.AddComponent<AudioSource>();
    // Looping music is started first, so that a played clip can be shown to go over it as a
    // one-shot instead of replacing it.
    source.clip = AudioClip("music");
    source.loop = true;
    source.Play();
    auto& review = go.AddComponent<InAppReview>();
    // In the row without a source the reference stays unset, although an AudioSource sits on the
    // same object. The helper must not go and find it.
    if (row.source) review.audioManager.audioSource = &source;
    // Cleared after the music has started, so that its start cannot be counted as one of the
    // plays.
    AudioLog::Get().Clear();
    Log::Get().Clear();

    review.audioManager.PlaySound(AudioClip(row.clip));
    const auto plays = AudioLog::Get().Entries();
    // Stops on a wrong count, so plays[0] below is read only when the entry exists.
    ASSERT_EQ(plays.size(), row.plays);
    if (row.plays == 1) {
        EXPECT_EQ(plays[0].clip, row.clip);
        EXPECT_TRUE(plays[0].oneShot);
        EXPECT_TRUE(source.isPlaying()) << "the music goes on underneath";
    }
    EXPECT_TRUE(Log::Get().Lines().empty()) << "silence reports nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaySound,
                         ::testing::Values(SoundRow{"both", true, "happy", 1},
                                           SoundRow{"no_clip", true, "", 0},
                                           SoundRow{"no_source", false, "happy", 0}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(Prompts, ASecondReviewDialogTakesItsWholeObjectAlong) {
    auto& first = Object("Review").AddComponent<InAppReview>();
    GameObject& other = Object("Review2");
    other.AddComponent<InAppReview>();
    // Removal of the duplicate is complete only after a frame has run. Review2 is then gone as an
    // object, unlike a duplicate analytics handler, which removes just its component.
    engine_.Step();
    EXPECT_EQ(InAppReview::Instance().get(), &first);
    EXPECT_EQ(scene_->FindPath("Review2"), nullptr);
    EXPECT_NE(scene_->FindPath("Review"), nullptr);
}

TEST_F(Prompts, StarCountIsNotBoundedByTheStars) {
    auto& review = Object("Review").AddComponent<InAppReview>();
    review.ui.stars = {&Object("s1"), &Object("s2")};
    // With two stars in the list, 5 and 1000 lie above the count and -3 below zero. Each is stored
    // unchanged, so code that uses SelectedStars as an index or a loop limit has to check the
    // range itself.
    for (int count : {5, -3, 0, 1000}) {
        review.ui.SetSelectedStars(count);
        EXPECT_EQ(review.ui.SelectedStars, count);
    }
}

}  // namespace
