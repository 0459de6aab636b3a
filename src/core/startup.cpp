/*
 * Carries the program from its splash into scene 1 and fixes how frames are paced. One component
 * waits two seconds before loading that scene, another loads it at once, and a third only keeps
 * its object alive across loads. The frame settings are held by a single lasting instance, while
 * the counter smooths frame times into a figure for a text widget. The registration function at
 * the end enters these types and the vehicle's price component in the type registry.
 */
#include "core/startup.h"

#include <cmath>
#include <limits>

#include "core/ads_hooks.h"
#include "core/keys.h"
#include "core/vehicle_property.h"
#include "platform/device/log.h"
#include "platform/device/platform.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"

using namespace eng;

void spl::Describe(TypeBuilder<spl>& t) {
    t.op("ToMenu", &spl::ToMenu);
}

void spl::Start() {
    PlayerPrefs::SetInt(keys::kSplash, 1);
    // The panel banner layout, through the facade when there is one.
    if (core::AdsHooks::bannerPair) core::AdsHooks::bannerPair(2, 3);
    // The wait runs as a coroutine, so Start returns at once and frames go on being drawn
    // meanwhile.
    StartCoroutine(ToMenu(), "ToMenu");
}

Routine spl::ToMenu() {
    co_await WaitForSeconds{2};
    SceneManager::LoadScene(1);
}

void SceneLoad::Describe(TypeBuilder<SceneLoad>&) {}

void SceneLoad::Start() {
    SceneManager::LoadScene(1);
}

void PluginManager::Describe(TypeBuilder<PluginManager>&) {}

void PluginManager::Awake() {
    DontDestroyOnLoad(gameObject());
}

Ref<FPSSettings> FPSSettings::instance;

void FPSSettings::Describe(TypeBuilder<FPSSettings>& t) {
    t.classField("instance", &FPSSettings::instance);
    t.field("DeviceRam", &FPSSettings::DeviceRam).op("DisableLogging", &FPSSettings::DisableLogging);
}

void FPSSettings::Awake() {
    if (instance && instance.get() != this)
        eng::Destroy(gameObject());
    else
        instance = this;
    // A duplicate applies the same settings in the frame before it goes; that changes nothing.
    DontDestroyOnLoad(gameObject());
    ApplyFrameSettings();
}

void FPSSettings::ApplyFrameSettings() {
    DeviceRam = static_cast<float>(Platform::Device().SystemMemoryMB());
    DisplaySettings& display = Platform::Display();
    // The comparison is strict: 4096 MB takes the display's own refresh rate, while exactly 3000
    // MB stays at 60.
    display.targetFrameRate = DeviceRam > 3000 ? Platform::Device().RefreshRateHz() : 60;
    display.sleepTimeout = DisplaySettings::NeverSleep;
    if (Platform::Device().IsMobile()) display.vSyncCount = 0;
    DisableLogging();
}

void FPSSettings::DisableLogging() {
    Log::Get().SetEnabled(false);
}

void SHOWFPS::Describe(TypeBuilder<SHOWFPS>& t) {
    t.field("fpsText", &SHOWFPS::fpsText).field("deltaTime", &SHOWFPS::deltaTime);
}

void SHOWFPS::Update() {
    // A frame time of 0 (paused, or the very first frame) has no rate: keep the last figure.
    float frame = Time::deltaTime();
    // Each frame closes a tenth of the gap to the newest time. Starting from 0, a first frame of
    // 0.02 s gives 0.002, so the figure begins near 500 and settles towards 50.
    if (frame > 0) deltaTime += (frame - deltaTime) * 0.1f;
    if (frame > 0 && deltaTime > 0 && std::isfinite(deltaTime)) {
        double fps = std::ceil(1.0 / static_cast<double>(deltaTime));
        // The range is checked before the cast because converting a double that does not fit an
        // int is undefined.
        if (std::isfinite(fps) && fps < static_cast<double>(std::numeric_limits<int>::max()))
            shown_ = static_cast<int>(fps);
    }
    if (fpsText) fpsText->text = std::to_string(shown_);
}

void RegisterCoreTypes() {
    auto& r = TypeRegistry::Get();
    r.Ensure<spl>();
    r.Ensure<SceneLoad>();
    r.Ensure<PluginManager>();
    r.Ensure<FPSSettings>();
    r.Ensure<SHOWFPS>();
    r.Ensure<VehicleProperty>();
}
