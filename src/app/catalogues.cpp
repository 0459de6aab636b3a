/*
 * Turns the two JSON lists into plain vectors and then swaps them into the material library and
 * the sprite catalogue, which the rest of the program shares. ReadFile and List check the file and
 * its outer shape, the two readers check it entry by entry, and LoadCatalogues installs the
 * results. Problems found on the way leave as std::runtime_error with the file's path at the front
 * of the text.
 */
#include "app/catalogues.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/registry.h"
#include "platform/media/assets.h"
#include "platform/media/material.h"

namespace app {

namespace {

nlohmann::json ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file.string() + ": cannot read the file");
    try {
        return nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(file.string() + ": not valid JSON: " + e.what());
    }
}

// The array under `key`, or a message naming the file.
const nlohmann::json& List(const nlohmann::json& doc, const char* key, const std::filesystem::path& file) {
    // The tests run in this order because operator[] on a const json must not be given a key that
    // is absent.
    if (!doc.is_object() || !doc.contains(key) || !doc[key].is_array())
        throw std::runtime_error(file.string() + ": expected {\"" + key + "\": [...]}");
    // The reference points into doc, so the caller has to keep doc alive while it walks the list;
    // both readers hold it in a local.
    return doc[key];
}

// Reading a value from JSON takes a context that resolves object ids. A catalogue has no objects
// to point at, so a lookup throws DataError, which ReadMaterials rewraps with the entry's place
// and name.
class NoReferences final : public eng::ReadContext {
    eng::Object& Resolve(const std::string& id) const override {
        throw eng::DataError("no references here ('" + id + "')");
    }
};

std::vector<eng::Material> ReadMaterials(const std::filesystem::path& file) {
    const nlohmann::json doc = ReadFile(file);
    std::vector<eng::Material> out;
    const NoReferences none;
    const nlohmann::json& list = List(doc, "materials", file);
    for (size_t i = 0; i < list.size(); ++i) {
        // Counted from 0: the third entry is reported as materials[2].
        const std::string where = file.string() + ": materials[" + std::to_string(i) + "]";
        const nlohmann::json& m = list[i];
        if (!m.is_object() || !m.contains("name") || !m["name"].is_string() ||
            m["name"].get<std::string>().empty())
            throw std::runtime_error(where + ": needs a name");
        eng::Material material;
        material.name = m["name"].get<std::string>();
        try {
            // Colour and surface are both optional; an absent one keeps the default of
            // eng::Material.
            if (m.contains("color")) eng::ValueTraits<eng::Color>::FromJson(material.color, m["color"], none);
        } catch (const eng::DataError& e) {
            throw std::runtime_error(where + " (" + material.name + "): color: " + e.what());
        }
        if (m.contains("surface")) {
            if (!m["surface"].is_string() || !eng::IsSurfaceName(m["surface"].get<std::string>()))
                throw std::runtime_error(where + " (" + material.name +
                                         "): surface: expected a surface name, got " + m["surface"].dump());
            material.surface = m["surface"].get<std::string>();
        }
        out.push_back(std::move(material));
    }
    return out;
}

std::vector<std::string> ReadSprites(const std::filesystem::path& file) {
    const nlohmann::json doc = ReadFile(file);
    std::vector<std::string> out;
    const nlohmann::json& list = List(doc, "sprites", file);
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string() || list[i].get<std::string>().empty())
            throw std::runtime_error(file.string() + ": sprites[" + std::to_string(i) +
                                     "]: expected a sprite name");
        out.push_back(list[i].get<std::string>());
    }
    return out;
}

}  // namespace

void LoadCatalogues(const std::filesystem::path& gameData) {
    // Both read whole before either is installed: a bad file changes nothing.
    std::vector<eng::Material> materials = ReadMaterials(gameData / "materials.json");
    std::vector<std::string> sprites = ReadSprites(gameData / "sprites.json");
    // Clearing has to come before installing, or it would empty the list just put in.
    eng::MaterialLibrary::Clear();
    eng::MaterialLibrary::Catalogue(materials);
    eng::SpriteCatalogue().Set(std::move(sprites));
}

}  // namespace app
