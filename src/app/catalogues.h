#pragma once
// The game's lists of what scene data may name, read before any scene: the materials with their
// looks (materials.json) and the sprites the interface has (sprites.json). A scene naming anything
// else stops loading at that name.
#include <filesystem>

namespace app {

// Reads both files under the game's data folder and installs them; throws std::runtime_error naming
// the file and the entry when one is missing or wrong.
void LoadCatalogues(const std::filesystem::path& gameData);

}  // namespace app
