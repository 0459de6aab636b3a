/*
 * Implements the platform services on top of SDL and hands them to Platform through factories that
 * return only the base interfaces. Code that depends on SDL's video or events checks that the part
 * is running first, and then falls back or stops early. Haptics is the one part started here, on
 * the first vibration. ApplyDisplaySettings is separate from the services and pushes settings
 * straight to SDL.
 */
#include "platform/device/sdl_services.h"

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#if defined(__linux__) && !defined(__ANDROID__)
#include <unistd.h>
#endif

#include "platform/device/log.h"
#include "platform/device/platform.h"

namespace eng {

namespace {

class SdlDeviceInfo final : public DeviceInfo {
  public:
    int SystemMemoryMB() const override { return SDL_GetSystemRAM(); }

    int RefreshRateHz() const override {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return kFallbackHz;
        SDL_DisplayMode mode;
        // SDL reports a rate of 0 when the display doesn't specify one; the fallback keeps the
        // result positive.
        if (SDL_GetCurrentDisplayMode(0, &mode) != 0 || mode.refresh_rate <= 0) return kFallbackHz;
        return mode.refresh_rate;
    }

    bool IsMobile() const override {
#if defined(__ANDROID__) || defined(__IPHONEOS__)
        return true;
#else
        return false;
#endif
    }

  private:
    static constexpr int kFallbackHz = 60;
};

class SdlVibrator final : public Vibrator {
  public:
    ~SdlVibrator() override {
        // The device must close before its subsystem quits. Left to the member's own destructor,
        // it would close afterwards. The subsystem is only quit if this object started it.
        haptic_.reset();
        if (startedSubsystem_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }

    void Vibrate() override {
        if (!Open()) return;
        if (SDL_HapticRumblePlay(haptic_.get(), kStrength, kMilliseconds) != 0)
            Log::Get().Error(std::string("Vibrate: ") + SDL_GetError());
    }

  private:
    static constexpr float kStrength = 0.75f;
    static constexpr Uint32 kMilliseconds = 400;

    // Looks for a rumble device once; a machine without one stays silent.
    bool Open() {
        if (haptic_) return true;
        if (tried_) return false;
        // Set before the first attempt, so a failure at any later step is final for this object,
        // even if a device is plugged in afterwards.
        tried_ = true;
        if (SDL_WasInit(SDL_INIT_HAPTIC) == 0) {
            if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return false;
            startedSubsystem_ = true;
        }
        if (SDL_NumHaptics() < 1) return false;
        haptic_.reset(SDL_HapticOpen(0));
        // A device that can't rumble is closed at once, leaving haptic_ null so later calls stop
        // at tried_.
        if (haptic_ && SDL_HapticRumbleInit(haptic_.get()) != 0) haptic_.reset();
        return haptic_ != nullptr;
    }

    std::unique_ptr<SDL_Haptic, decltype(&SDL_HapticClose)> haptic_{nullptr, &SDL_HapticClose};
    bool tried_ = false;
    bool startedSubsystem_ = false;
};

// A desktop Linux opens links with xdg-open, which SDL starts in a detached process: a missing
// xdg-open would fail there unseen, so its absence is found out first.
bool DesktopOpenerMissing() {
#if defined(__linux__) && !defined(__ANDROID__)
    // Walks PATH entry by entry: "/usr/local/bin::/usr/bin" checks the first directory, skips the
    // empty entry, then checks the last and stops. An unset PATH counts as the opener missing.
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        if (!dir.empty() && access((std::string(dir) + "/xdg-open").c_str(), X_OK) == 0) return false;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return true;
#else
    return false;
#endif
}

class SdlUrlOpener final : public UrlOpener {
  protected:
    bool Open(const std::string& url) override {
        if (DesktopOpenerMissing()) {
            Log::Get().Error("OpenURL: no program to open links with (xdg-open) on this desktop");
            return false;
        }
        return SDL_OpenURL(url.c_str()) == 0;
    }
};

class SdlAppControl final : public AppControl {
  public:
    void Quit() override {
        AppControl::Quit();
        // With SDL's event part not running there is no queue to post to, so the base class's Quit
        // is all that happens.
        if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
};

}  // namespace

std::unique_ptr<DeviceInfo> MakeSdlDeviceInfo() {
    return std::make_unique<SdlDeviceInfo>();
}
std::unique_ptr<Vibrator> MakeSdlVibrator() {
    return std::make_unique<SdlVibrator>();
}
std::unique_ptr<UrlOpener> MakeSdlUrlOpener() {
    return std::make_unique<SdlUrlOpener>();
}
std::unique_ptr<AppControl> MakeSdlAppControl() {
    return std::make_unique<SdlAppControl>();
}

// Each call picks its Install overload by pointer type and gives Platform ownership. The input
// state and display settings are left as they are.
void InstallSdlServices() {
    Platform::Install(MakeSdlDeviceInfo());
    Platform::Install(MakeSdlVibrator());
    Platform::Install(MakeSdlUrlOpener());
    Platform::Install(MakeSdlAppControl());
}

bool ApplyDisplaySettings(const DisplaySettings& settings) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    if (settings.sleepTimeout == DisplaySettings::NeverSleep)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
    // The swap interval belongs to the current GL context, so this has to be called again once a
    // context exists. Any positive vSyncCount becomes 1; 2 gives the same result as 1.
    if (SDL_GL_GetCurrentContext() != nullptr) SDL_GL_SetSwapInterval(settings.vSyncCount > 0 ? 1 : 0);
    return true;
}

}  // namespace eng
