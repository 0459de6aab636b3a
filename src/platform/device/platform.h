#pragma once
// The one place game code reaches the platform through: Platform::Device().IsMobile(),
// Platform::Input().GetKeyDown(Key::Escape), Platform::Links().OpenURL(...).
//
// Every service starts as its fake, so tests and headless runs need nothing installed. The
// front-end installs its own implementations at start-up. Main thread only.
#include <memory>

#include "platform/device/app_control.h"
#include "platform/device/device_info.h"
#include "platform/device/display_settings.h"
#include "platform/device/input_state.h"
#include "platform/device/url_opener.h"
#include "platform/device/vibrator.h"

namespace eng {

// The fakes put in place by ResetToFakes, for a test to set up and inspect. The references
// stay valid until the next ResetToFakes or Install of that service.
struct PlatformFakes {
    FakeDeviceInfo& device;
    FakeVibrator& vibrator;
    FakeUrlOpener& links;
    FakeAppControl& app;
};

class Platform {
  public:
    static DeviceInfo& Device();
    static DisplaySettings& Display();
    static Vibrator& Vibration();
    static UrlOpener& Links();
    static AppControl& App();
    static InputState& Input();

    // Replaces one service; a null pointer puts a fresh fake back.
    static void Install(std::unique_ptr<DeviceInfo> device);
    static void Install(std::unique_ptr<Vibrator> vibrator);
    static void Install(std::unique_ptr<UrlOpener> links);
    static void Install(std::unique_ptr<AppControl> app);
    static void Install(std::unique_ptr<InputState> input);

    // Fresh fakes for every service, default display settings and an empty input state.
    static PlatformFakes ResetToFakes();
};

}  // namespace eng
