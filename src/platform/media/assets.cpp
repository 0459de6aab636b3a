/*
 * Keeps an optional list of permitted names, sorted so that Allows can use a binary search.
 */
#include "platform/media/assets.h"

#include <algorithm>

namespace eng {

void AssetCatalogue::Set(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names_ = std::move(names);
    // Separate from the contents: an empty list, once set, refuses every name.
    active_ = true;
}

void AssetCatalogue::Reset() {
    names_.clear();
    active_ = false;
}

bool AssetCatalogue::Allows(const std::string& name) const {
    return !active_ || std::binary_search(names_.begin(), names_.end(), name);
}

AssetCatalogue& SpriteCatalogue() {
    static AssetCatalogue sprites;
    return sprites;
}

}  // namespace eng
