#pragma once
// The engine runtime: scenes, the frame loop, time, routines and scheduled calls.
//
// Order within one frame (Engine::Step), the one place it is written down:
//   1. time: read the clock; frame time = min(real delta, maximumDeltaTime) * timeScale
//   2. input systems (front-end, fake input)
//   3. work posted from other threads (main-thread queue), in the order posted
//   4. Start of components that became active and enabled and have not started
//   5. fixed steps (each 0.02 s of game time that has passed): FixedUpdate, then physics
//      systems (step, then contacts and trigger entries), then Start of what that activated.
//      Each side of a contact or entry is one report (report.h). Its receivers are fixed when it
//      begins: the enabled components of the collider's object and of its body's object, if
//      active then. Every one of them hears it, whatever an earlier handler does meanwhile (a
//      gate's handler that deactivates the gate does not keep the report from the gate's other
//      components); a later report finds the world as the handlers left it, so an object taken
//      out of play by one report hears no more. One body entering a trigger zone is one entry,
//      and one body meeting another one contact, however many of their colliders touch.
//      A scene load restarts the count: the first fixed step of a new scene comes 0.02 s of game
//      time after it was loaded, so a level plays out the same whenever it is loaded.
//   6. Start of components activated since step 4 (so every component starts before its first Update)
//   7. Update, in order of creation
//   8. due routines and scheduled calls: one-frame waits, then game-time waits and calls, then
//      real-time waits, each by wake time; nothing queued in this frame is due in this frame
//   9. LateUpdate, in order of creation
//  10. interface systems (pointer events, OnGUI)
//  11. render systems
//  12. end of frame: deferred destroys, then a requested scene load, then end-of-frame systems
//
// Lifecycle of a component: Awake the first time its object is active in the hierarchy (an object
// that starts inactive is not created until it is first activated), OnEnable right after it and on
// every later change to active-and-enabled, Start once before its first Update (step 4 or 6),
// OnDisable on every change away, OnDestroy when it or its object is destroyed or its scene
// unloaded (only for components that were created). Awake and OnEnable run per component in the
// order the components sit on the object, objects in hierarchy order (parent first).
//
// Scene files can keep an inactive prefab instance unbuilt (scene_file.h): only its root object
// exists until it is first activated or code looks at its components or children or follows a
// reference into it. Building runs no hook (the object is inactive then); activation then wakes
// its components as above, so the hooks and their order are the same as for a scene built whole.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/time.h"

namespace eng {

enum class Phase { Input, Physics, Interface, Render, EndOfFrame };

struct BuildScene {
    std::string name;
    std::string file;  // scene file to load; empty for scenes built in code
};

// Loads a scene file into a scene that is not yet live. Throws SceneError on bad data.
using SceneFileLoader = std::function<std::unique_ptr<Scene>(const BuildScene&, int buildIndex)>;

class Engine {
  public:
    explicit Engine(Clock& clock);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* CurrentOrNull();

    // --- frame loop
    void Step();
    void RunFrames(int frames);
    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }
    Scheduler& scheduler() { return scheduler_; }
    Clock& clock() { return clock_; }
    void AddSystem(Phase phase, std::function<void()> fn);

    // --- scenes
    void SetBuildScenes(std::vector<BuildScene> scenes, SceneFileLoader loader);
    const std::vector<BuildScene>& buildScenes() const { return buildScenes_; }
    int BuildIndexOf(std::string_view name) const;
    // Takes effect at the end of the current frame; code after the request still runs.
    // A second request in the same frame replaces the first. Unknown scenes are an error line.
    void LoadScene(int buildIndex);
    void LoadScene(std::string_view name);
    bool sceneLoadPending() const { return pendingLoad_ >= 0; }
    // Loads at once (start-up, tests). Returns false and keeps the current scene when the file is bad.
    // Never from inside a component hook: the old scene's objects are freed at once; hooks use LoadScene.
    bool LoadSceneNow(int buildIndex);
    // Called at the end of the frame when a requested scene could not be loaded (the current scene
    // stays), with the loader's error naming the file and the field.
    void OnSceneLoadFailed(std::function<void(int buildIndex, const std::string& error)> handler) {
        onLoadFailed_ = std::move(handler);
    }
    // An object of the active scene was switched on whose content could not be built (its file does
    // not read): the scene cannot play as its data says, and fails at the end of the frame as a
    // load that failed would.
    void PartFailed(const GameObject& go);
    // An empty scene made in code; it replaces the active scene.
    Scene& CreateScene(std::string name, int buildIndex = -1);
    // Makes a scene built elsewhere (loader, tests) the active one.
    Scene& AdoptScene(std::unique_ptr<Scene> scene);
    Scene* activeScene() const { return active_.get(); }
    Scene& persistentScene() { return *persistent_; }
    // Kept-alive objects first, then the active scene. A small list by value: asking costs no
    // allocation, so per-frame code can ask every frame.
    class SceneList {
      public:
        Scene* const* begin() const { return items_; }
        Scene* const* end() const { return items_ + count_; }
        size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        Scene* operator[](size_t i) const { return items_[i]; }
        void push_back(Scene* s) { items_[count_++] = s; }

      private:
        Scene* items_[2] = {nullptr, nullptr};
        size_t count_ = 0;
    };
    SceneList loadedScenes() const;
    int sceneLoadCount() const { return sceneLoads_; }

    // --- objects
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    // Deferred to the end of the frame.
    void Destroy(GameObject& go);
    void Destroy(Component& c);
    // Copies an object with all its children and components; references inside the copied tree
    // are re-pointed to the copies. The copy is live at once (Awake and OnEnable run).
    GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr,
                            bool worldPositionStays = false);
    // Keeps a root object (or the root of the given one) alive across scene loads.
    void DontDestroyOnLoad(GameObject& go);

    // --- threads
    // Thread-safe: runs `fn` on the main thread at step 3 of the next frame.
    void Post(std::function<void()> fn);
    bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }
    std::thread::id mainThreadId() const { return mainThread_; }

    // --- called by objects and components
    void ApplyActiveChange(GameObject& root);
    void OnComponentAdded(Component& c);
    void OnComponentEnabledChanged(Component& c);
    void DispatchGUI(const InterfaceEvent& e);

    // --- transforms followed by a system (physics)
    // Watched transforms (Transform::Watch) that moved, or whose parent did, since the last call:
    // each once, in the order they first moved. `out` is swapped with the engine's list, so a
    // caller that keeps its vector makes no allocation once both have grown.
    void TakeMovedTransforms(std::vector<Transform*>& out);
    // While muted, moves are not listed: a system writing back what it simulated is not a move.
    void MuteMoves(bool muted) { movesMuted_ = muted; }

  private:
    friend class Transform;
    void BeginFrameTime();
    void RunStarts();
    void RunSystems(Phase p);
    void DrainPosted();
    void EndOfFrame();
    void ProcessDestroys();
    void Wake(Component& c);
    void NotifyEnable(Component& c);
    void NotifyDisable(Component& c, bool stopRoutines);
    void DestroyObjectNow(GameObject& go);
    static void CollectSubtree(GameObject& root, std::vector<GameObject*>& out);
    void DestroyComponentNow(Component& c, std::vector<std::unique_ptr<Component>>& grave);
    void UnloadScene(std::unique_ptr<Scene> scene);
    void BuryMarked(Scene& scene, std::vector<std::unique_ptr<GameObject>>& grave);
    void CompactLists();
    void Activate(Scene& scene);
    template <class F>
    void Guard(Component& c, const char* hook, F&& f);

    // The components of one per-frame hook (Update, LateUpdate, FixedUpdate, OnGUI) in order of
    // creation, and beside them one byte each: ready to be called (started, and OnEnable ran with no
    // OnDisable since). The frame loop reads the bytes in a row instead of each component's flags.
    struct HookList {
        std::vector<Component*> items;
        std::vector<uint8_t> ready;
    };
    enum HookKind { kUpdateList, kLateList, kFixedList, kGuiList, kHookLists };
    template <class Call>
    void RunHookList(HookList& list, const char* hook, Call call);
    // Keeps the component's ready byte in every list it is in equal to started and enabled.
    void RefreshReady(Component& c);

    Clock& clock_;
    TimeState time_;
    double clockStart_ = 0;
    double lastClock_ = 0;
    Scheduler scheduler_;
    std::thread::id mainThread_;

    std::vector<BuildScene> buildScenes_;
    SceneFileLoader loader_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;
    int pendingLoad_ = -1;
    int sceneLoads_ = 0;
    std::string lastLoadError_;
    std::string partFailure_;
    std::function<void(int, const std::string&)> onLoadFailed_;

    HookList hookLists_[kHookLists];
    bool listsDirty_ = false;
    std::vector<Transform*> movedTransforms_;
    bool movesMuted_ = false;
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;

    std::vector<std::function<void()>> systems_[5];

    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
};

// Scene changes in the terms game code uses.
struct SceneManager {
    static void LoadScene(int buildIndex) { Engine::Current().LoadScene(buildIndex); }
    static void LoadScene(std::string_view name) { Engine::Current().LoadScene(name); }
    static int ActiveSceneBuildIndex();
    static std::string ActiveSceneName();
};

// Shorthands for game code.
void Destroy(GameObject& go);
void Destroy(Component& c);
GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
void DontDestroyOnLoad(GameObject& go);

}  // namespace eng
