/*
 * Runs the game world of one engine: it advances time, calls component hooks and systems in a
 * fixed order, and starts, switches and tears down objects and scenes. Step drives everything;
 * hooks it calls may activate, destroy or load, and much of that work goes into queues
 * (pendingStart_, the destroy lists, pendingLoad_, posted_) that later points of the frame empty.
 * Components reach the per-frame loops through hook lists, whose ready bytes follow each
 * component's started and enabled state. Teardown has a strict order: hooks run first, then the
 * lists drop their pointers, and only then is memory freed.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/device/diagnostics.h"
#include "platform/device/log.h"

namespace eng {

namespace {
// The engine constructed last. Current() and the free functions at the end of the file go through
// it.
Engine* g_current = nullptr;
}  // namespace

// The children as built: destroying an object never builds content it was still keeping unbuilt.
void Engine::CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    // The parent is listed before its children, so DestroyObjectNow, which walks this list, runs
    // its hooks parent first.
    out.push_back(&root);
    for (Transform* c : root.transform().children_)
        CollectSubtree(c->gameObject(), out);
}

namespace {
// The object's path is only worked out here, when there is a failure to report.
void LogHookFailure(const Component& c, const char* hook, const std::exception& e) {
    Log::Get().ErrorWith([&] {
        return std::string(hook) + " of " + c.type().name + " on '" + c.gameObject().path() +
               "' failed: " + e.what();
    });
}
}  // namespace

// Runs one hook so that a failure stays with its component: the exception is logged and the caller
// carries on as if the hook had returned. Only exceptions derived from std::exception are caught.
template <class F>
void Engine::Guard(Component& c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        LogHookFailure(c, hook, e);
    }
}

// One try block for the whole list rather than one per component: a hook that throws is logged and
// the loop goes on with the next component. The size is re-checked on every step, since a scene
// replaced at once from inside a hook frees its objects and shrinks the lists; components added
// during the loop wait for the next frame.
template <class Call>
void Engine::RunHookList(HookList& list, const char* hook, Call call) {
    // Fixed before the first call, so components appended by a hook lie beyond n and are not
    // visited in this pass.
    const size_t n = list.items.size();
    size_t i = 0;
    // Declared outside the try block so that the handler can still name the component that threw.
    Component* current = nullptr;
    while (i < n) {
        try {
            for (; i < n && i < list.items.size(); ++i) {
                // Read at the moment of the call, so a component disabled by an earlier hook in
                // the same pass is skipped.
                if (!list.ready[i]) continue;
                current = list.items[i];
                call(current);
            }
            return;
        } catch (const std::exception& e) {
            LogHookFailure(*current, hook, e);
            // Steps past the component that threw, then the outer loop enters a new try block.
            // With n = 5 and a throw at index 2, the pass goes on with 3 and 4.
            ++i;
        }
    }
}

// Writes through hookSlot_, so the component must already have been through Wake, which assigns
// the slots. Call it after each change to started_ or enabledNotified_, or the frame loop goes on
// using the old state.
void Engine::RefreshReady(Component& c) {
    const unsigned hooks = c.type_->hooks;
    const uint8_t ready = c.started_ && c.enabledNotified_ ? 1 : 0;
    if (hooks & kHookUpdate) hookLists_[kUpdateList].ready[c.hookSlot_[kUpdateList]] = ready;
    if (hooks & kHookLateUpdate) hookLists_[kLateList].ready[c.hookSlot_[kLateList]] = ready;
    if (hooks & kHookFixedUpdate) hookLists_[kFixedList].ready[c.hookSlot_[kFixedList]] = ready;
    if (hooks & kHookGUI) hookLists_[kGuiList].ready[c.hookSlot_[kGuiList]] = ready;
}

// scheduler_ is built from time_, which works because time_ is declared before it in the class.
// The constructing thread becomes the one IsMainThread() answers for.
Engine::Engine(Clock& clock) : clock_(clock), scheduler_(time_), mainThread_(std::this_thread::get_id()) {
    // Both start from the same reading, so the first frame's delta covers the time since
    // construction and not the clock's arbitrary origin.
    clockStart_ = lastClock_ = clock_.Now();
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    persistent_->live_ = true;
    persistent_->engine_ = this;
    g_current = this;
}

Engine::~Engine() {
    // Quitting: everything gets its OnDisable and OnDestroy, the active scene first.
    if (active_) UnloadScene(std::move(active_));
    // Kept objects go after the active scene, so its last hooks can still reach them.
    if (persistent_) UnloadScene(std::move(persistent_));
    ProcessDestroys();
    // Cleared last because OnDisable and OnDestroy hooks may call Engine::Current(). The
    // comparison leaves the pointer alone if another engine has since taken over.
    if (g_current == this) g_current = nullptr;
}

Engine& Engine::Current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

Engine* Engine::CurrentOrNull() {
    return g_current;
}

void Engine::AddSystem(Phase phase, std::function<void()> fn) {
    systems_[static_cast<int>(phase)].push_back(std::move(fn));
}

// Systems of a phase run in the order they were added. One that throws is logged and the next
// still runs.
void Engine::RunSystems(Phase p) {
    auto& list = systems_[static_cast<int>(p)];
    for (size_t i = 0; i < list.size(); ++i) {
        try {
            list[i]();
        } catch (const std::exception& e) {
            Log::Get().Error(std::string("Engine system failed: ") + e.what());
        }
    }
}

// --- frame loop

void Engine::BeginFrameTime() {
    double now = clock_.Now();
    // A clock that went backwards, as ManualClock::Set allows, counts as no time passed.
    double raw = std::max(0.0, now - lastClock_);
    lastClock_ = now;
    time_.unscaledDeltaTime = static_cast<float>(raw);
    // The limit is applied before the scale. With a real delta of 0.5, a maximum of 0.1 and a
    // timeScale of 2, deltaTime is 0.2 and time grows by 0.2, while unscaledTime grows by the full
    // 0.5.
    double clamped = std::min(raw, static_cast<double>(time_.maximumDeltaTime));
    // A pause stops game time only; unscaledTime and realtimeSinceStartup keep moving.
    if (time_.appPaused) clamped = 0;
    time_.deltaTime = static_cast<float>(clamped * time_.timeScale);
    time_.time += clamped * time_.timeScale;
    time_.unscaledTime += raw;
    time_.realtimeSinceStartup = now - clockStart_;
    ++time_.frameCount;
    // Shared by all engines in the process, so two engines never hand out the same frameSerial,
    // whereas frameCount starts afresh with each engine.
    static uint64_t framesOfEveryEngine = 0;
    time_.frameSerial = ++framesOfEveryEngine;
}

void Engine::Step() {
    BeginFrameTime();
    RunSystems(Phase::Input);
    DrainPosted();
    RunStarts();

    // Read once per frame, so a hook that changes fixedDeltaTime affects the next frame's steps
    // and not the loop under way.
    const double fixed = time_.fixedDeltaTime;
    // Catches fixedTime up with game time and carries the rest over: with steps of 0.02, fixedTime
    // 0 and time 0.05, it steps to 0.02 and 0.04 and leaves 0.01 for a later frame. The 1e-9 keeps
    // rounding from delaying a step that is exactly due, and the test for fixed > 0 prevents an
    // endless loop.
    while (fixed > 0 && time_.fixedTime + fixed <= time_.time + 1e-9) {
        time_.fixedTime += fixed;
        time_.inFixedStep = true;
        RunHookList(hookLists_[kFixedList], "FixedUpdate", [](Component* c) { c->FixedUpdate(); });
        RunSystems(Phase::Physics);
        time_.inFixedStep = false;
        // Inside the loop, so a component activated by this step has started before the next
        // FixedUpdate of the same frame.
        RunStarts();
    }
    RunStarts();

    RunHookList(hookLists_[kUpdateList], "Update", [](Component* c) { c->Update(); });
    scheduler_.RunDue();
    RunHookList(hookLists_[kLateList], "LateUpdate", [](Component* c) { c->LateUpdate(); });
    RunSystems(Phase::Interface);
    RunSystems(Phase::Render);
    EndOfFrame();
}

// Frames follow one another without waiting. With a ManualClock that is not advanced in between,
// those after the first have a delta of 0.
void Engine::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i)
        Step();
}

void Engine::DispatchGUI(const InterfaceEvent& e) {
    RunHookList(hookLists_[kGuiList], "OnGUI", [&e](Component* c) { c->OnGUI(e); });
}

void Engine::RunStarts() {
    // A Start may activate further components, which queue themselves again. Swapping the batch
    // out keeps that from disturbing the inner loop, and the outer loop repeats until nothing is
    // left.
    while (!pendingStart_.empty()) {
        std::vector<Ref<Component>> batch;
        batch.swap(pendingStart_);
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c) continue;
            // Lowered before the check below. A component that is inactive now is dropped from the
            // queue, and only with this flag down can NotifyEnable queue it again later.
            c->startQueued_ = false;
            if (c->started_ || !c->isActiveAndEnabled()) continue;
            // Set before the hook runs, so a Start that throws is not repeated and the component
            // still receives its per-frame hooks.
            c->started_ = true;
            RefreshReady(*c);
            Guard(*c, "Start", [c] { c->Start(); });
        }
    }
}

void Engine::DrainPosted() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(postMutex_);
        // The lock is held only for the swap. Work that calls Post from inside fn() would
        // otherwise lock a mutex its own thread already holds; this way the new item waits for the
        // next frame.
        batch.swap(posted_);
    }
    for (auto& fn : batch) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Get().Error(std::string("Posted main-thread work failed: ") + e.what());
        }
    }
}

void Engine::Post(std::function<void()> fn) {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(fn));
}

void Engine::EndOfFrame() {
    ProcessDestroys();
    if (pendingLoad_ >= 0) {
        int idx = pendingLoad_;
        // Reset before loading, so that a LoadScene call made in an Awake of the new scene
        // survives and is carried out at the end of the next frame.
        pendingLoad_ = -1;
        if (!LoadSceneNow(idx) && onLoadFailed_) onLoadFailed_(idx, lastLoadError_);
        // A second copy of a kept object that removes itself in Awake goes before the new scene's first
        // frame.
        ProcessDestroys();
    }
    RunSystems(Phase::EndOfFrame);
}

// --- lifecycle

void Engine::Wake(Component& c) {
    // Makes Awake a one-time hook, however often the object is switched off and on. Callers do not
    // look at enabled_ first, so a disabled component on an active object is woken too.
    if (c.awoken_) return;
    c.awoken_ = true;
    unsigned hooks = c.type_->hooks;
    auto enter = [&c](HookList& list, HookKind kind) {
        // The slot is the index about to be filled: with three entries in the list, the component
        // gets slot 3. Its ready byte starts at 0, so joining the list causes no calls until
        // RunStarts has started it.
        c.hookSlot_[kind] = static_cast<uint32_t>(list.items.size());
        list.items.push_back(&c);
        list.ready.push_back(0);
    };
    if (hooks & kHookUpdate) enter(hookLists_[kUpdateList], kUpdateList);
    if (hooks & kHookLateUpdate) enter(hookLists_[kLateList], kLateList);
    if (hooks & kHookFixedUpdate) enter(hookLists_[kFixedList], kFixedList);
    if (hooks & kHookGUI) enter(hookLists_[kGuiList], kGuiList);
    Guard(c, "Awake", [&c] { c.Awake(); });
}

void Engine::NotifyEnable(Component& c) {
    if (c.enabledNotified_ || c.destroyed_) return;
    // Raised before the hook, so that an OnEnable that disables its own component still gets the
    // matching OnDisable.
    c.enabledNotified_ = true;
    RefreshReady(c);
    Guard(c, "OnEnable", [&c] { c.OnEnable(); });
    // Queues the first Start only. A component that has already started became ready again in
    // RefreshReady above. If OnEnable switched the component off, the entry is still made and
    // RunStarts discards it.
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        pendingStart_.emplace_back(&c);
    }
}

void Engine::NotifyDisable(Component& c, bool stopRoutines) {
    if (c.enabledNotified_) {
        c.enabledNotified_ = false;
        // The ready byte drops before OnDisable runs, so a pass over the hook list that is under
        // way no longer calls this component.
        RefreshReady(c);
        Guard(c, "OnDisable", [&c] { c.OnDisable(); });
    }
    // Outside the test above, because routines keep running on a component that is merely disabled
    // and must still stop when its object goes inactive.
    if (stopRoutines) scheduler_.StopAll(c);
}

void Engine::OnComponentAdded(Component& c) {
    GameObject& go = c.gameObject();
    if (!go.activeInHierarchy_) return;
    Wake(c);
    // Checked again after Wake, since Awake may have disabled the component or deactivated its
    // object.
    if (c.enabled_ && go.activeInHierarchy_) NotifyEnable(c);
}

void Engine::OnComponentEnabledChanged(Component& c) {
    // Before the component is woken, only the enabled_ flag matters; it is read when the object
    // first becomes active.
    if (!c.awoken_ || c.destroyed_) return;
    if (c.enabled_)
        NotifyEnable(c);
    else
        NotifyDisable(c, false);
}

void Engine::ApplyActiveChange(GameObject& root) {
    Scene* scene = root.scene();
    // In a scene that is not live no flag changes and no hook runs. This is what lets loaders and
    // Instantiate assemble objects quietly; Activate makes up for it when the scene is adopted.
    if (!scene || !scene->live_) return;
    // Work out the new flags of the whole subtree first, then tell the components,
    // so every hook sees the final state of the hierarchy.
    std::vector<GameObject*> changed;
    struct Item {
        GameObject* go;
        bool parentActive;
    };
    Transform* p = root.transform().parent();
    // An object without a parent counts as having an active one, so its own flag decides.
    std::vector<Item> stack{{&root, p ? p->gameObject().activeInHierarchy_ : true}};
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        bool want = it.parentActive && it.go->activeSelf_ && !it.go->destroyQueued_;
        // If this object's state stays the same, its descendants' states do too, so the whole
        // branch is skipped. Switching on a parent thus leaves a child whose activeSelf_ is false,
        // and everything below it, untouched.
        if (want == it.go->activeInHierarchy_) continue;
        // Content kept unbuilt is built on first activation, while the object is still inactive, so
        // building runs no hook; its components wake below like any others.
        if (want) it.go->EnsureBuilt();
        it.go->activeInHierarchy_ = want;
        changed.push_back(it.go);
        const auto& kids = it.go->transform().children();
        // Pushed in reverse because the stack hands back the last entry first: children A, B, C
        // are popped as A, B, C, each followed by its own descendants before the next sibling.
        for (auto k = kids.rbegin(); k != kids.rend(); ++k)
            stack.push_back({&(*k)->gameObject(), want});
    }
    for (GameObject* go : changed) {
        // Reads the current flag rather than the one computed above, because a hook of an earlier
        // object may have switched this one again. Wake and the notify calls ignore repeats, so
        // nothing is announced twice.
        if (go->activeInHierarchy_) {
            // Walked by index with the size read anew each time, as a hook may add components to
            // this very object.
            for (size_t i = 0; i < go->components_.size(); ++i) {
                if (!go->activeInHierarchy_) break;
                Component& c = *go->components_[i];
                if (c.destroyed_) continue;
                Wake(c);
                if (c.enabled_ && go->activeInHierarchy_) NotifyEnable(c);
            }
        } else {
            for (size_t i = 0; i < go->components_.size(); ++i) {
                Component& c = *go->components_[i];
                if (!c.destroyed_) NotifyDisable(c, true);
            }
        }
    }
}

// --- destruction

void Engine::Destroy(GameObject& go) {
    // The object stays active and keeps getting hooks until ProcessDestroys reaches it. Asking
    // twice queues it once.
    if (go.destroyQueued_) return;
    go.destroyQueued_ = true;
    destroyObjects_.emplace_back(&go);
}

void Engine::Destroy(Component& c) {
    if (c.destroyQueued_) return;
    c.destroyQueued_ = true;
    destroyComponents_.emplace_back(&c);
}

// Works in three passes: OnDisable for the whole tree while it still counts as active, then the
// flags go down, then OnDestroy. Nothing is freed here; the objects are only marked, and
// BuryMarked collects them.
void Engine::DestroyObjectNow(GameObject& root) {
    std::vector<GameObject*> all;
    CollectSubtree(root, all);
    for (GameObject* go : all) {
        for (auto& c : go->components_)
            if (!c->destroyed_) NotifyDisable(*c, true);
    }
    for (GameObject* go : all)
        go->activeInHierarchy_ = false;
    for (GameObject* go : all) {
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component& c = *go->components_[i];
            if (c.destroyed_) continue;
            c.destroyed_ = true;
            if (c.awoken_) Guard(c, "OnDestroy", [&c] { c.OnDestroy(); });
            scheduler_.Forget(c);
        }
    }
    // The hook lists still hold pointers to these components. Their ready bytes are 0 after
    // NotifyDisable, so they are not called before CompactLists removes them.
    listsDirty_ = true;
    Scene* scene = root.scene();
    if (Transform* parent = root.transform().parent()) {
        auto& sib = parent->children_;
        sib.erase(std::find(sib.begin(), sib.end(), &root.transform()));
        root.transform_.parent_ = nullptr;
    } else if (scene) {
        scene->RemoveRoot(&root);
    }
    if (!scene) return;
    // Children moved under another parent by an OnDestroy are still in `all`; they die with the tree.
    for (GameObject* go : all)
        go->marked_ = true;
    scene->objectsDirty_ = true;
}

// Hands the marked objects over to the caller's grave instead of freeing them, since the hook
// lists may still point at their components. The stable partition keeps the survivors in their
// order.
void Engine::BuryMarked(Scene& scene, std::vector<std::unique_ptr<GameObject>>& grave) {
    if (!scene.objectsDirty_) return;
    // The list of moves never points at a freed transform.
    std::erase_if(movedTransforms_, [&scene](const Transform* t) {
        return t->gameObject().marked_ && t->gameObject().scene() == &scene;
    });
    auto& objs = scene.objects_;
    auto mid = std::stable_partition(objs.begin(), objs.end(),
                                     [](const std::unique_ptr<GameObject>& g) { return !g->marked_; });
    for (auto it = mid; it != objs.end(); ++it)
        grave.push_back(std::move(*it));
    objs.erase(mid, objs.end());
    scene.objectsDirty_ = false;
}

void Engine::TakeMovedTransforms(std::vector<Transform*>& out) {
    out.clear();
    out.swap(movedTransforms_);
    for (Transform* t : out)
        t->moveListed_ = false;
}

void Engine::DestroyComponentNow(Component& c, std::vector<std::unique_ptr<Component>>& grave) {
    if (c.destroyed_) return;
    NotifyDisable(c, true);
    c.destroyed_ = true;
    if (c.awoken_) Guard(c, "OnDestroy", [&c] { c.OnDestroy(); });
    scheduler_.Forget(c);
    listsDirty_ = true;
    auto& comps = c.gameObject_->components_;
    for (auto it = comps.begin(); it != comps.end(); ++it) {
        if (it->get() == &c) {
            // Ownership moves to the grave so that the component outlives its entries in the hook
            // lists, which CompactLists removes later.
            grave.push_back(std::move(*it));
            comps.erase(it);
            // The erase has invalidated the iterator, so the loop must end here.
            break;
        }
    }
}

void Engine::ProcessDestroys() {
    std::vector<std::unique_ptr<GameObject>> objectGrave;
    // Declared after objectGrave and therefore destroyed before it: single components are freed
    // while the objects they sat on still exist.
    std::vector<std::unique_ptr<Component>> componentGrave;
    // An OnDestroy or OnDisable may queue more destroys. Each round takes the current lists away
    // and the loop runs until both stay empty, so such chains finish in the same call.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        std::vector<Ref<GameObject>> objs;
        objs.swap(destroyObjects_);
        std::vector<Ref<Component>> comps;
        comps.swap(destroyComponents_);
        for (auto& r : comps)
            if (Component* c = r.get()) DestroyComponentNow(*c, componentGrave);
        for (auto& r : objs) {
            GameObject* go = r.get();
            // Children of an object destroyed in the same batch are already marked.
            if (!go || go->marked_) continue;
            DestroyObjectNow(*go);
        }
    }
    for (Scene* sc : loadedScenes())
        BuryMarked(*sc, objectGrave);
    if (listsDirty_) CompactLists();
    // The graves free the objects here, after no list points at them any more.
}

// Closes the gaps left by destroyed components without changing the order. If slot 1 of four is
// dead, the entries at 2 and 3 move to 1 and 2 and the size becomes 3. hookSlot_ must follow each
// move, or RefreshReady would write another component's byte.
void Engine::CompactLists() {
    for (int k = 0; k < kHookLists; ++k) {
        HookList& list = hookLists_[k];
        size_t out = 0;
        for (size_t i = 0; i < list.items.size(); ++i) {
            Component* c = list.items[i];
            if (c->destroyed_) continue;
            c->hookSlot_[k] = static_cast<uint32_t>(out);
            list.items[out] = c;
            list.ready[out] = list.ready[i];
            ++out;
        }
        list.items.resize(out);
        list.ready.resize(out);
    }
    listsDirty_ = false;
}

// Callers move the scene out of its member first, so loadedScenes() no longer lists it while its
// hooks run. That is why BuryMarked is called here directly.
void Engine::UnloadScene(std::unique_ptr<Scene> scene) {
    std::vector<std::unique_ptr<GameObject>> grave;
    // The whole root list goes at once; taking the roots out one by one would cost the square of
    // their number.
    std::vector<GameObject*> roots;
    roots.swap(scene->roots_);
    for (GameObject* r : roots)
        DestroyObjectNow(*r);
    BuryMarked(*scene, grave);
    if (listsDirty_) CompactLists();
    scene->live_ = false;
    // The objects are freed while their Scene still exists; the scene itself goes last.
    grave.clear();
    scene.reset();
}

// --- scenes

void Engine::SetBuildScenes(std::vector<BuildScene> scenes, SceneFileLoader loader) {
    // A scene's position in this vector is its build index.
    buildScenes_ = std::move(scenes);
    loader_ = std::move(loader);
}

int Engine::BuildIndexOf(std::string_view name) const {
    for (size_t i = 0; i < buildScenes_.size(); ++i)
        if (buildScenes_[i].name == name) return static_cast<int>(i);
    return -1;
}

// Only records the request, which EndOfFrame carries out. A bad index is logged and leaves an
// earlier request of the same frame in place.
void Engine::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildScenes_.size())) {
        Log::Get().Error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded");
        return;
    }
    pendingLoad_ = buildIndex;
}

void Engine::LoadScene(std::string_view name) {
    int idx = BuildIndexOf(name);
    if (idx < 0) {
        Log::Get().Error("Scene '" + std::string(name) + "' couldn't be loaded: it is not in the build");
        return;
    }
    pendingLoad_ = idx;
}

bool Engine::LoadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildScenes_.size())) {
        Log::Get().Error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded");
        return false;
    }
    const BuildScene& bs = buildScenes_[static_cast<size_t>(buildIndex)];
    lastLoadError_.clear();
    std::unique_ptr<Scene> staged;
    if (loader_ && !bs.file.empty()) {
        try {
            // The new scene is complete before the old one is touched, so a loader that throws
            // leaves the active scene running.
            staged = loader_(bs, buildIndex);
        } catch (const std::exception& e) {
            lastLoadError_ = e.what();
            Diagnostics::Get().Error("Scene '" + bs.name + "' couldn't be loaded: " + lastLoadError_);
            return false;
        }
    } else {
        // Without a loader or a file name the scene starts empty, under its listed name and index.
        staged = std::make_unique<Scene>(bs.name, buildIndex);
    }
    AdoptScene(std::move(staged));
    return true;
}

Scene& Engine::CreateScene(std::string name, int buildIndex) {
    return AdoptScene(std::make_unique<Scene>(std::move(name), buildIndex));
}

// The old scene is torn down in full, including destroys queued by its hooks, before the new one
// is installed. The new scene becomes active_ and live before Activate, because ApplyActiveChange
// ignores scenes that are not live and hooks may ask for the active scene.
Scene& Engine::AdoptScene(std::unique_ptr<Scene> scene) {
    if (active_) UnloadScene(std::move(active_));
    ProcessDestroys();
    active_ = std::move(scene);
    active_->engine_ = this;
    active_->live_ = true;
    ++sceneLoads_;
    // Fixed steps count from the load (engine.h, step 5).
    time_.fixedTime = time_.time;
    Activate(*active_);
    return *active_;
}

void Engine::Activate(Scene& scene) {
    // A copy, because hooks run during the loop can add roots or take them away. A root that a
    // hook has moved to another scene is passed over.
    std::vector<GameObject*> roots = scene.roots_;
    for (GameObject* r : roots) {
        if (r->scene() == &scene) ApplyActiveChange(*r);
    }
}

Engine::SceneList Engine::loadedScenes() const {
    SceneList out;
    if (persistent_) out.push_back(persistent_.get());
    if (active_) out.push_back(active_.get());
    return out;
}

// --- objects

GameObject& Engine::CreateObject(std::string name, Transform* parent) {
    // A parent decides the scene, so a child of a kept object is created in the persistent scene.
    // Without a parent the active scene is used, and one is created if there is none.
    Scene* scene = parent ? parent->gameObject().scene() : active_.get();
    if (!scene) scene = &CreateScene("Untitled");
    return scene->CreateObject(std::move(name), parent);
}

namespace {
// Pairs each original with its copy. A reference to something inside the copied tree becomes its
// counterpart; a null or a reference to anything outside finds no pair and is kept as it is.
class CloneMap final : public CopyContext {
  public:
    std::vector<std::pair<const Object*, Object*>> pairs;
    Object* Remap(Object* original) const override {
        for (auto& [from, to] : pairs)
            if (from == original) return to;
        return original;
    }
};

// Copies the structure only: objects, transforms and components with default fields. Field values
// wait until the whole tree is paired, since a field may refer to an object that is cloned later.
GameObject& CloneTree(const GameObject& src, Scene& into, Transform* parent, CloneMap& map,
                      std::vector<std::pair<const Component*, Component*>>& comps) {
    GameObject& dst = into.CreateObject(src.name(), parent);
    dst.SetTag(src.tag());
    dst.SetActive(src.activeSelf());
    dst.transform().SetLocalPosition(src.transform().localPosition());
    dst.transform().SetLocalRotation(src.transform().localRotation());
    dst.transform().SetLocalScale(src.transform().localScale());
    map.pairs.emplace_back(&src, &dst);
    for (const auto& c : src.components()) {
        Component& copy = dst.AddComponent(c->type());
        copy.SetEnabled(c->enabled());
        map.pairs.emplace_back(c.get(), &copy);
        comps.emplace_back(c.get(), &copy);
    }
    for (Transform* child : src.transform().children())
        CloneTree(child->gameObject(), into, &dst.transform(), map, comps);
    return dst;
}
}  // namespace

GameObject& Engine::Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    // Build the copy in a scene that is not live, so no hook runs before every field is copied.
    Scene staging("", -1);
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> comps;
    GameObject& copy = CloneTree(original, staging, nullptr, map, comps);
    copy.SetName(original.name() + "(Clone)");
    for (auto& [src, dst] : comps) {
        const TypeInfo& t = src->type();
        void* d = t.self(dst);
        // The cast only satisfies self, which is given a non-const pointer; the source is passed
        // on as const.
        const void* s = t.self(const_cast<Component*>(src));
        for (const FieldInfo& f : t.fields)
            f.copy(d, s, map);
    }
    const Transform& ot = original.transform();
    Transform& ct = copy.transform();
    // The copy has no parent at this point, so the original's world pose becomes its local one: an
    // original at local x 2 under an unrotated, unscaled parent at x 1 gives a copy at x 3.
    // Otherwise the local values from CloneTree stay and apply relative to the new parent.
    if (!parent || worldPositionStays) {
        ct.SetLocalPosition(ot.position());
        ct.SetLocalRotation(ot.rotation());
    }
    Scene* target = parent ? parent->gameObject().scene() : active_.get();
    if (!target) target = &CreateScene("Untitled");
    staging.MoveSubtree(copy, *target);
    if (parent) ct.SetParent(parent, worldPositionStays);
    // The first point at which hooks of the copy can run through this function's own activation,
    // with fields, scene and parent all in place. Under an inactive parent the copy stays asleep.
    ApplyActiveChange(copy);
    return copy;
}

void Engine::DontDestroyOnLoad(GameObject& go) {
    // The whole tree moves with its root. AdoptScene unloads only the active scene, so whatever
    // sits in persistent_ survives.
    GameObject& root = go.transform().root().gameObject();
    Scene* s = root.scene();
    if (!s || s == persistent_.get()) return;
    s->MoveSubtree(root, *persistent_);
}

// Gives -1 when no scene is active, which is also the index of a scene created in code without
// one.
int SceneManager::ActiveSceneBuildIndex() {
    Scene* s = Engine::Current().activeScene();
    return s ? s->buildIndex() : -1;
}

std::string SceneManager::ActiveSceneName() {
    Scene* s = Engine::Current().activeScene();
    return s ? s->name() : std::string();
}

// These shorthands act on the current engine and throw std::logic_error, from Engine::Current(),
// when there is none.
void Destroy(GameObject& go) {
    Engine::Current().Destroy(go);
}
void Destroy(Component& c) {
    Engine::Current().Destroy(c);
}
GameObject& Instantiate(const GameObject& original, Transform* parent) {
    return Engine::Current().Instantiate(original, parent);
}
void DontDestroyOnLoad(GameObject& go) {
    Engine::Current().DontDestroyOnLoad(go);
}

}  // namespace eng
