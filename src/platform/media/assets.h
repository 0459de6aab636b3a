#pragma once
// Sounds, sprites and textures are known by name only: the window front-end looks the name up in
// its own files, the headless game and the tests never need the data. Scene data writes each as
// its name ("horn_1") or null for none.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/registry.h"

namespace eng {

// Shared shape of the three asset handles; `Tag` only keeps them distinct types.
template <class Tag>
class NamedAsset {
  public:
    NamedAsset() = default;
    explicit NamedAsset(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    explicit operator bool() const { return !name_.empty(); }
    bool operator==(const NamedAsset&) const = default;

  private:
    std::string name_;
};

struct AudioClipTag {};
struct SpriteTag {};
struct TextureTag {};
using AudioClip = NamedAsset<AudioClipTag>;
using Sprite = NamedAsset<SpriteTag>;
using Texture = NamedAsset<TextureTag>;

// A point or offset on a surface (texture offsets); scene data writes it as [x, y].
struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vector2&) const = default;
};

// The names of a kind of asset the game has (its sprite list): once given, scene data naming any
// other is a load error. Without one any name is taken (tests that make up their own).
class AssetCatalogue {
  public:
    void Set(std::vector<std::string> names);
    void Reset();
    bool Allows(const std::string& name) const;
    bool active() const { return active_; }

  private:
    bool active_ = false;
    std::vector<std::string> names_;  // sorted
};
AssetCatalogue& SpriteCatalogue();

namespace detail {
template <class Tag>
bool Catalogued(const std::string& name) {
    if constexpr (std::is_same_v<Tag, SpriteTag>)
        return name.empty() || SpriteCatalogue().Allows(name);
    else
        return true;
}

template <class Tag>
constexpr const char* AssetKindName() {
    if constexpr (std::is_same_v<Tag, AudioClipTag>)
        return "AudioClip";
    else if constexpr (std::is_same_v<Tag, SpriteTag>)
        return "Sprite";
    else
        return "Texture";
}
}  // namespace detail

template <class Tag>
struct ValueTraits<NamedAsset<Tag>> : PlainTraits<NamedAsset<Tag>> {
    static std::string Name() { return detail::AssetKindName<Tag>(); }
    static void FromJson(NamedAsset<Tag>& v, const Json& j, const ReadContext&) {
        if (j.is_null()) {
            v = NamedAsset<Tag>();
            return;
        }
        if (!j.is_string()) detail::Expected("an asset name or null", j);
        const std::string name = j.get<std::string>();
        if (!detail::Catalogued<Tag>(name))
            throw DataError(std::string("unknown ") + detail::AssetKindName<Tag>() + " '" + name + "'");
        v = NamedAsset<Tag>(name);
    }
    static Json ToJson(const NamedAsset<Tag>& v) { return v ? Json(v.name()) : Json(nullptr); }
    static bool FromText(NamedAsset<Tag>& v, std::string_view t) {
        std::string name = t == "null" ? std::string() : std::string(t);
        if (!detail::Catalogued<Tag>(name)) return false;
        v = NamedAsset<Tag>(std::move(name));
        return true;
    }
};

template <>
struct ValueTraits<Vector2> : PlainTraits<Vector2> {
    static std::string Name() { return "Vector2"; }
    static void FromJson(Vector2& v, const Json& j, const ReadContext&) {
        if (!j.is_array() || j.size() != 2) detail::Expected("[x, y]", j);
        v = {detail::ReadFloat(j[0]), detail::ReadFloat(j[1])};
    }
    static Json ToJson(const Vector2& v) { return Json::array({v.x, v.y}); }
};

}  // namespace eng
