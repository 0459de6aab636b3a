// What scene data may name: meshes the renderer draws, surfaces, the game's materials and the
// interface's sprites. Every shipped file reads with the game's lists in force, and a misspelt name
// stops the load with its file, object and field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/catalogues.h"
#include "app/register_types.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_file.h"
#include "platform/media/assets.h"
#include "platform/media/material.h"
#include "support/temp_dir.h"

namespace {

// The folder comes from a macro set by the build, so the tests read the source tree's data
// whatever folder they are started in.
const std::filesystem::path kData = std::filesystem::path(TRUCK_SOURCE_DIR) / "data";

class Catalogues : public ::testing::Test {
  protected:
    // The catalogues are filled for each test because TearDown empties them again. Tests that
    // build scenes need both steps, since components are looked up by type name and their fields
    // are checked against the loaded lists.
    void SetUp() override {
        app::RegisterAllTypes();
        app::LoadCatalogues(kData);
    }
    // Both catalogues are reached through static calls and outlive the fixture. Emptying them
    // keeps the shipped lists from deciding which names a later test in the same process may use.
    void TearDown() override {
        eng::MaterialLibrary::Clear();
        eng::SpriteCatalogue().Reset();
    }
    // The load error of a one-object scene with that component, "(loaded)" when it loads.
    static std::string LoadError(const std::string& component) {
        // The component's JSON is pasted in as it stands, as the only component of the only
        // object. The object name "Crate" and the file name given to LoadText below are the ones
        // that come back in the expected messages.
        const std::string text = R"({"objects": [{"name": "Crate", "components": [)" + component + "]}]}";
        try {
            // A new loader for each call keeps one case from affecting the next. Only SceneError
            // becomes a result; an exception of another type leaves the function and fails the
            // test.
            eng::SceneLoader(kData).LoadText(text, "scenes/test.json", "Test", 0);
        } catch (const eng::SceneError& e) {
            return e.what();
        }
        return "(loaded)";
    }
};

TEST_F(Catalogues, AnUnknownNameStopsTheLoadAtItsPlace) {
    struct Case {
        const char* component;
        const char* message;  // empty: loads
    };
    // Rejected names sit close to valid ones: "crates" beside "crate", "buton" beside "button". A
    // null sprite must load, as having no sprite is different from naming an unknown one.
    const Case cases[] = {
        {R"({"type": "MeshRenderer", "fields": {"mesh": "cylinder", "sharedMaterial": "crate"}})", ""},
        {R"({"type": "MeshRenderer", "fields": {"mesh": "truck"}})",
         "scenes/test.json: Crate: MeshRenderer.mesh: expected a mesh name"},
        {R"({"type": "MeshRenderer", "fields": {"sharedMaterial": "crates"}})",
         "scenes/test.json: Crate: MeshRenderer.sharedMaterial: unknown material 'crates'"},
        {R"({"type": "MaterialDefinition", "fields": {"name": "crate", "surface": "planks"}})",
         "scenes/test.json: Crate: MaterialDefinition.surface: expected a surface name"},
        {R"({"type": "Image", "fields": {"sprite": "buton"}})",
         "scenes/test.json: Crate: Image.sprite: unknown Sprite 'buton'"},
        {R"({"type": "Image", "fields": {"sprite": "button"}})", ""},
        {R"({"type": "Image", "fields": {"sprite": null}})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        const std::string error = LoadError(c.component);
        // An empty message has its terminator as first character, and such a case must give
        // exactly "(loaded)". The others are searched for their piece, so the loader may add text
        // around it.
        if (*c.message == 0) {
            EXPECT_EQ(error, "(loaded)");
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
}

TEST_F(Catalogues, TheMaterialsComeWithTheirLooks) {
    const auto asphalt = eng::MaterialLibrary::Find("asphalt");
    // Stops the test here, as the next line reads through the pointer.
    ASSERT_NE(asphalt, nullptr);
    EXPECT_EQ(asphalt->surface, "asphalt");
    EXPECT_EQ(eng::MaterialLibrary::Find("effect")->surface, "glow");
    EXPECT_EQ(eng::MaterialLibrary::Find("tyre")->surface, "plain");
    // A filled library turns away a name that is not in it. An emptied one lets every name
    // through, which the last test of this file relies on.
    EXPECT_FALSE(eng::MaterialLibrary::Allows("asphalt2"));
}

// Every scene of the build and every prefab and level file, each built whole (nothing deferred):
// every name in the shipped data is one the game has.
TEST_F(Catalogues, EveryNameUnderDataIsKnown) {
    eng::SceneLoader loader(kData);
    loader.SetDeferInactivePrefabs(false);
    int files = 0;
    for (const char* scene :
         {"scenes/startup.json", "scenes/menu.json", "scenes/game_play.json", "scenes/ads_test.json"}) {
        EXPECT_NO_THROW(loader.Load(scene, "Check", 0)) << scene;
        ++files;
    }
    for (const char* folder : {"prefabs", "levels"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(kData / folder)) {
            // This also passes over the subfolders the recursive walk reports, as long as their
            // names do not end in .json.
            if (entry.path().extension() != ".json") continue;
            // The path is made relative to the data folder the loader was given, with forward
            // slashes on every platform.
            const std::string rel = std::filesystem::relative(entry.path(), kData).generic_string();
            // Prefab and level files are not loaded as scenes themselves; each becomes the single
            // prefab reference of a small scene.
            const std::string text = R"({"objects": [{"prefab": ")" + rel + R"("}]})";
            try {
                loader.LoadText(text, "check.json", "Check", 0);
            } catch (const eng::SceneError& e) {
                // The failure is recorded and the walk goes on, so one run lists every file with a
                // bad name and not just the first.
                ADD_FAILURE() << e.what();
            }
            ++files;
        }
    // Guards against a pass with next to nothing checked, for example after a folder is emptied.
    // The four scenes count too, so at least 37 prefab and level files must have been found.
    EXPECT_GT(files, 40);
}

// A plain test without the fixture: each case writes its own pair of catalogue files and never
// loads the shipped ones.
TEST(CatalogueFiles, ABadEntryIsReportedWithItsFileAndPlaceAndChangesNothing) {
    struct Case {
        const char* materials;
        const char* sprites;
        const char* message;
    };
    // An entry is placed by its index from zero, with its name in brackets when it has one: the
    // nameless material is just "materials[0]", and the 3 after "ok" is "sprites[1]".
    const Case cases[] = {
        {R"({"materials": [{"name": "a", "surface": "shiny"}]})", R"({"sprites": []})",
         "materials.json: materials[0] (a): surface: expected a surface name"},
        {R"({"materials": [{"color": "#FFFFFF"}]})", R"({"sprites": []})",
         "materials.json: materials[0]: needs a name"},
        {R"({"materials": [{"name": "a", "color": "red"}]})", R"({"sprites": []})",
         "materials.json: materials[0] (a): color:"},
        {R"({"materials": []})", R"({"sprites": ["ok", 3]})",
         "sprites.json: sprites[1]: expected a sprite name"},
        {R"({"materials": []})", R"([])", "sprites.json: expected {\"sprites\": [...]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        testing_support::TempDir dir;
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before LoadCatalogues reads it.
        std::ofstream(dir.path() / "materials.json") << c.materials;
        std::ofstream(dir.path() / "sprites.json") << c.sprites;
        // Each case starts from empty catalogues, so the checks after the load show what this load
        // alone left behind.
        eng::MaterialLibrary::Clear();
        eng::SpriteCatalogue().Reset();
        try {
            app::LoadCatalogues(dir.path());
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // No case lists "anything", so it is allowed only while no list is in force. Had "ok" been
        // kept before the 3 was rejected, the sprite catalogue would now refuse it.
        EXPECT_TRUE(eng::MaterialLibrary::Allows("anything"));
        EXPECT_TRUE(eng::SpriteCatalogue().Allows("anything"));
    }
}

}  // namespace
