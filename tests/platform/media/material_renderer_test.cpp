// Shared materials and each renderer's own copy; asset names in scene data.
#include <gtest/gtest.h>

#include "media_test_util.h"
#include "platform/media/renderer.h"

using namespace eng;
using media_test::EngineFixture;

namespace {

class MaterialTest : public EngineFixture {
  protected:
    // A and B name the same defined material, Plain names one that nothing defines, and Bare names
    // none, which covers the three ways a renderer can get its shared look.
    void LoadTwoCrates() {
        Load(R"({"objects": [
          {"name": "Look", "components": [{"type": "MaterialDefinition",
              "fields": {"name": "crate", "color": "#00FF00", "texture": "planks"}}]},
          {"name": "A", "components": [{"type": "MeshRenderer", "fields": {"sharedMaterial": "crate"}}]},
          {"name": "B", "components": [{"type": "MeshRenderer",
              "fields": {"sharedMaterial": "crate", "mesh": "cylinder", "size": [1, 2, 1]}}]},
          {"name": "Plain", "components": [{"type": "MeshRenderer", "fields": {"sharedMaterial": "steel"}}]},
          {"name": "Bare", "components": [{"type": "MeshRenderer"}]}
        ]})");
        a = Object("A").GetComponent<MeshRenderer>();
        b = Object("B").GetComponent<MeshRenderer>();
    }
    // Null until LoadTwoCrates has run; the renderers belong to the scene.
    MeshRenderer* a = nullptr;
    MeshRenderer* b = nullptr;
};

TEST_F(MaterialTest, SceneDataDefinesTheSharedLookAndUnknownNamesStartWhite) {
    LoadTwoCrates();
    // Addresses are compared, not colours: equal names must lead to one and the same material, or
    // a shared change would reach only one crate.
    EXPECT_EQ(&a->sharedMaterial(), &b->sharedMaterial());
    EXPECT_EQ(a->sharedMaterialPtr(), MaterialLibrary::Find("crate"));
    EXPECT_EQ(a->sharedMaterial().color, Color::green());
    EXPECT_EQ(a->sharedMaterial().mainTexture.name(), "planks");
    EXPECT_EQ(b->mesh, "cylinder");
    EXPECT_EQ(b->size, Vector3(1, 2, 1));

    // A name without a definition is no load error. It yields a material of that name, white and
    // without a texture.
    const Material& steel = Object("Plain").GetComponent<MeshRenderer>()->displayedMaterial();
    EXPECT_EQ(steel.name, "steel");
    EXPECT_EQ(steel.color, Color::white());
    EXPECT_FALSE(steel.mainTexture);
    EXPECT_EQ(Object("Bare").GetComponent<MeshRenderer>()->sharedMaterial().name,
              MaterialLibrary::kDefaultName);
}

TEST_F(MaterialTest, RecolouringOneRendererLeavesTheOtherAndTheSharedMaterialAlone) {
    LoadTwoCrates();
    // The first call to material() copies the shared material for this renderer, and the colour is
    // written to that copy. Writing through sharedMaterial() would recolour both crates.
    a->material().color = Color::red();

    EXPECT_EQ(a->displayedMaterial().color, Color::red());
    EXPECT_EQ(b->displayedMaterial().color, Color::green());
    EXPECT_EQ(a->sharedMaterial().color, Color::green());
    EXPECT_EQ(MaterialLibrary::Get("crate")->color, Color::green());
    EXPECT_TRUE(a->hasOwnMaterial());
    EXPECT_FALSE(b->hasOwnMaterial());
    // The copy keeps the rest of the shared look and is made only once.
    EXPECT_EQ(a->material().mainTexture.name(), "planks");
    // Both calls must return the same object. A second copy would be green again and lose the red,
    // which the next line checks.
    EXPECT_EQ(&a->material(), &a->material());
    EXPECT_EQ(a->material().color, Color::red());
}

TEST_F(MaterialTest, ChangingTheSharedMaterialReachesEveryRendererWithoutOwnCopy) {
    LoadTwoCrates();
    // Called for its side effect alone: it splits a from the shared material before that is
    // changed.
    a->material();  // a has its own copy now, taken while the crate was green
    b->sharedMaterial().color = Color::blue();
    b->sharedMaterial().mainTextureOffset = Vector2(0, 0.5f);

    EXPECT_EQ(b->displayedMaterial().color, Color::blue());
    EXPECT_EQ(b->displayedMaterial().mainTextureOffset, Vector2(0, 0.5f));
    EXPECT_EQ(a->displayedMaterial().color, Color::green());
    // The shared material behind a did turn blue; a just keeps showing its own copy in front of
    // it.
    EXPECT_EQ(a->sharedMaterial().color, Color::blue());
}

TEST_F(MaterialTest, SettingASharedMaterialDropsTheOwnCopy) {
    LoadTwoCrates();
    a->material().color = Color::red();
    // The own copy hides the shared material, so it has to go here, or the renderer would stay red
    // after being given steel.
    a->SetSharedMaterial("steel");
    EXPECT_FALSE(a->hasOwnMaterial());
    EXPECT_EQ(a->displayedMaterial().name, "steel");
    EXPECT_EQ(a->displayedMaterial().color, Color::white());
    // Asking again copies the new shared material, not the old red copy.
    EXPECT_EQ(a->material().color, Color::white());
}

TEST_F(MaterialTest, ACopiedObjectSharesTheMaterialButNotTheOwnCopy) {
    LoadTwoCrates();
    a->material().color = Color::red();
    // The copy is made while A shows red, yet it comes out green: the link to the shared material
    // is copied, the own material is not.
    GameObject& copy = engine_.Instantiate(Object("A"));
    auto* c = copy.GetComponent<MeshRenderer>();
    EXPECT_EQ(&c->sharedMaterial(), &a->sharedMaterial());
    EXPECT_FALSE(c->hasOwnMaterial());
    EXPECT_EQ(c->displayedMaterial().color, Color::green());
}

TEST_F(MaterialTest, RendererFieldsPrintAndReadByName) {
    LoadTwoCrates();
    const TypeInfo& info = TypeRegistry::Get().Ensure<MeshRenderer>();
    // Field returns null for an unknown name, so this is asserted before the pointer is used
    // below.
    ASSERT_NE(info.Field("sharedMaterial"), nullptr);
    EXPECT_EQ(info.Field("sharedMaterial")->write(b), Json("crate"));
    // Reading from text goes by material name as well and switches b to the shared material of
    // that name.
    ASSERT_TRUE(info.Field("sharedMaterial")->fromText(b, "steel"));
    EXPECT_EQ(b->sharedMaterial().name, "steel");
    // The message must lead to the faulty value by object, component and field. Only part of it is
    // searched for, and a load that succeeds returns text without that part, so the check fails
    // then too.
    EXPECT_NE(LoadError(R"({"objects": [{"name": "X", "components": [
        {"type": "MeshRenderer", "fields": {"sharedMaterial": 3}}]}]})")
                  .find("X: MeshRenderer.sharedMaterial: expected a material name or null"),
              std::string::npos);
}

TEST(AssetValues, ReadAsNameOrNullAndRejectOtherKinds) {
    struct Case {
        const char* json;
        bool ok;
        std::string name;
    };
    const Case cases[] = {
        {R"("horn_1")", true, "horn_1"},
        {"null", true, ""},
        {"3", false, ""},
        {R"(["horn_1"])", false, ""},
    };
    // Asset names have to be read without looking up object ids; a reader that tried to would get
    // an exception here.
    class NoIds final : public ReadContext {
        Object& Resolve(const std::string& id) const override { throw DataError("unknown id '" + id + "'"); }
    } ctx;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Starts with a name, so that reading null has to clear it and not merely leave it alone.
        AudioClip clip("old");
        if (!c.ok) {
            EXPECT_THROW(ValueTraits<AudioClip>::FromJson(clip, Json::parse(c.json), ctx), DataError);
            continue;
        }
        ValueTraits<AudioClip>::FromJson(clip, Json::parse(c.json), ctx);
        EXPECT_EQ(clip.name(), c.name);
        EXPECT_EQ(static_cast<bool>(clip), !c.name.empty());
        // Writing gives back what was read. An empty name is therefore written as null, not as an
        // empty string.
        EXPECT_EQ(ValueTraits<AudioClip>::ToJson(clip), Json::parse(c.json));
    }
    Vector2 offset;
    ValueTraits<Vector2>::FromJson(offset, Json::parse("[0.25, -1]"), ctx);
    EXPECT_EQ(offset, Vector2(0.25f, -1));
    // The number of elements must match; a third number is refused, not dropped.
    EXPECT_THROW(ValueTraits<Vector2>::FromJson(offset, Json::parse("[1, 2, 3]"), ctx), DataError);
}

}  // namespace
