#pragma once
// Scene files: JSON under the data directory, checked in full before anything goes live.
//
// A scene file:
//   {"scene": "Menu", "objects": [OBJECT, ...]}
// A prefab file (one object tree, instantiated in several places):
//   {"root": OBJECT}
// OBJECT:
//   {"name": "Truck", "id": "truck", "tag": "Untagged", "active": true,
//    "position": [x, y, z], "rotation": [pitch, yaw, roll], "scale": [x, y, z],   (all local)
//    "components": [{"type": "Lamp", "id": "lamp", "enabled": true, "fields": {"brightness": 0.5}}],
//    "children": [OBJECT, ...]}
// or an instance of a prefab, which may override the root's name, tag, active flag and pose:
//   {"prefab": "prefabs/truck.json", "id": "truck1", "name": "Truck_1", "position": [...],
//    "overrides": [{"path": "Trailer/Lamp", "active": false, "tag": "...", "position": [...],
//                   "fields": {"Lamp": {"brightness": 2}}}],
//    "children": [OBJECT, ...]}                       (added under the instance root)
// Field values: bool, int, float, text, [x, y, z], colours "#RRGGBB", arrays, records as objects,
// references {"ref": "id"} (or null). An id is local to its file; "truck1/lamp" reaches id "lamp"
// inside the prefab instance "truck1". A reference to an object where a component is wanted takes
// that object's first component of the wanted type. Prefab fields resolve inside the prefab;
// override fields resolve in the file that makes the instance.
//
// Any error stops the load with one message "FILE: OBJECT/PATH: FIELD: what is wrong".
//
// Unbuilt instances (SetDeferInactivePrefabs): a prefab instance whose root is inactive in the file,
// and whose overrides leave the root's name, tag, active flag and pose alone, is loaded as its root
// object only (name, tag, active flag, pose, ids). Its components and children are built the first
// time the root is activated or anything looks inside it: its components, its children, a reference
// into it ("L03/start"). So the gameplay scene costs the level played, not all twenty, and game code
// cannot tell. The instance's entry is checked when the scene loads; its content when it is built,
// and bad data there is one error line, leaving the root empty.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/engine/registry.h"
#include "platform/engine/scene.h"

namespace eng {

class SceneError : public std::runtime_error {
  public:
    explicit SceneError(const std::string& what) : std::runtime_error(what) {}
};

class SceneLoader {
  public:
    // Paths in files (prefabs) and given to Load are relative to `dataRoot`.
    explicit SceneLoader(std::filesystem::path dataRoot)
        : root_(std::move(dataRoot)), cache_(std::make_shared<std::map<std::string, Cached>>()) {}

    // Keep inactive prefab instances unbuilt until first needed (see the top of this file). Off by
    // default, so a plain load checks every object of the file at once.
    void SetDeferInactivePrefabs(bool on) { deferInactive_ = on; }
    bool defersInactivePrefabs() const { return deferInactive_; }
    // Called with the root of each such instance once its content is built, before any of it goes
    // live: what is done to a loaded scene before it goes live can be done to the part then.
    void SetOnPartBuilt(std::function<void(GameObject& root)> handler) { onPartBuilt_ = std::move(handler); }
    const std::function<void(GameObject& root)>& onPartBuilt() const { return onPartBuilt_; }

    // Builds the scene without making it live. Throws SceneError.
    std::unique_ptr<Scene> Load(const std::string& file, std::string sceneName, int buildIndex) const;
    // Same, from JSON text; `file` only names it in messages and anchors nothing.
    std::unique_ptr<Scene> LoadText(const std::string& text, const std::string& file, std::string sceneName,
                                    int buildIndex) const;

    const std::filesystem::path& root() const { return root_; }

    // Limits that keep hostile files from exhausting the machine.
    static constexpr int kMaxDepth = 64;
    static constexpr int kMaxPrefabNesting = 16;
    static constexpr size_t kMaxObjects = 200000;

    // Parsed files are kept between loads (a scene is loaded again on every restart); a file that
    // changed on disk since is read again. Copies of a loader share what they have read.
    std::shared_ptr<const Json> ReadFile(const std::string& file) const;

  private:
    struct Cached {
        std::filesystem::file_time_type mtime;
        uintmax_t size = 0;
        std::shared_ptr<const Json> doc;
    };
    std::filesystem::path root_;
    bool deferInactive_ = false;
    std::function<void(GameObject& root)> onPartBuilt_;
    std::shared_ptr<std::map<std::string, Cached>> cache_;
};

}  // namespace eng
