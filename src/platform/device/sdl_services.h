#pragma once
// The desktop front-end's platform services, backed by SDL. Only the front-end includes this;
// everything else goes through Platform and never needs SDL to be initialised.
#include <memory>

#include "platform/device/app_control.h"
#include "platform/device/device_info.h"
#include "platform/device/display_settings.h"
#include "platform/device/url_opener.h"
#include "platform/device/vibrator.h"

namespace eng {

// Memory from SDL_GetSystemRAM; the refresh rate of the first display, 60 when SDL video is not
// running or the display does not say; never mobile on a desktop build.
std::unique_ptr<DeviceInfo> MakeSdlDeviceInfo();
// Rumbles the first haptic device, if there is one; otherwise does nothing.
std::unique_ptr<Vibrator> MakeSdlVibrator();
// SDL_OpenURL: the system's handler is started directly, never through a shell.
std::unique_ptr<UrlOpener> MakeSdlUrlOpener();
// Also posts SDL_QUIT so a loop waiting on events wakes up and ends.
std::unique_ptr<AppControl> MakeSdlAppControl();

// Installs all of the above into Platform. Put the fakes back (Platform::ResetToFakes) before
// SDL_Quit so nothing outlives SDL.
void InstallSdlServices();

// Applies what SDL can honour: the screen saver off for NeverSleep (back on otherwise) and the
// swap interval of the current GL context, if there is one. False when SDL video is not running.
bool ApplyDisplaySettings(const DisplaySettings& settings);

}  // namespace eng
