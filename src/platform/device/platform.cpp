/*
 * Holds the current set of platform services and gives out references to them. The set is created
 * on first use with fakes in place, so the accessors have something to return before the first
 * Install. Install swaps a single service and ResetToFakes swaps them all. Replacing a service
 * destroys the old object, so callers should fetch it again through Platform and not keep a
 * reference across either call.
 */
#include "platform/device/platform.h"

namespace eng {

namespace {

struct Services {
    std::unique_ptr<DeviceInfo> device = std::make_unique<FakeDeviceInfo>();
    DisplaySettings display;
    std::unique_ptr<Vibrator> vibrator = std::make_unique<FakeVibrator>();
    std::unique_ptr<UrlOpener> links = std::make_unique<FakeUrlOpener>();
    std::unique_ptr<AppControl> app = std::make_unique<FakeAppControl>();
    std::unique_ptr<InputState> input = std::make_unique<InputState>();
};

Services& Current() {
    static Services services;
    return services;
}

// Keeps the slot from ever becoming null, which the accessors rely on when they dereference it.
// `Fake` has to be named by the caller; `Service` is deduced from the slot.
template <class Fake, class Service>
void InstallOrFake(std::unique_ptr<Service>& slot, std::unique_ptr<Service> next) {
    slot = next ? std::move(next) : std::make_unique<Fake>();
}

}  // namespace

DeviceInfo& Platform::Device() {
    return *Current().device;
}
DisplaySettings& Platform::Display() {
    return Current().display;
}
Vibrator& Platform::Vibration() {
    return *Current().vibrator;
}
UrlOpener& Platform::Links() {
    return *Current().links;
}
AppControl& Platform::App() {
    return *Current().app;
}
InputState& Platform::Input() {
    return *Current().input;
}

void Platform::Install(std::unique_ptr<DeviceInfo> device) {
    InstallOrFake<FakeDeviceInfo>(Current().device, std::move(device));
}
void Platform::Install(std::unique_ptr<Vibrator> vibrator) {
    InstallOrFake<FakeVibrator>(Current().vibrator, std::move(vibrator));
}
void Platform::Install(std::unique_ptr<UrlOpener> links) {
    InstallOrFake<FakeUrlOpener>(Current().links, std::move(links));
}
void Platform::Install(std::unique_ptr<AppControl> app) {
    InstallOrFake<FakeAppControl>(Current().app, std::move(app));
}
void Platform::Install(std::unique_ptr<InputState> input) {
    // Input has no separate fake: a fresh InputState takes that role, since tests write into it
    // just as a front-end does.
    InstallOrFake<InputState>(Current().input, std::move(input));
}

PlatformFakes Platform::ResetToFakes() {
    auto device = std::make_unique<FakeDeviceInfo>();
    auto vibrator = std::make_unique<FakeVibrator>();
    auto links = std::make_unique<FakeUrlOpener>();
    auto app = std::make_unique<FakeAppControl>();
    // Bound while the pointers still have their concrete fake types. Moving a unique_ptr hands
    // over ownership without moving the object, so these references stay valid once the slots own
    // the fakes.
    PlatformFakes fakes{*device, *vibrator, *links, *app};
    Services& s = Current();
    s.device = std::move(device);
    // Assigned in place, so unlike the other services a reference from Display() survives and now
    // reads the defaults.
    s.display = DisplaySettings{};
    s.vibrator = std::move(vibrator);
    s.links = std::move(links);
    s.app = std::move(app);
    s.input = std::make_unique<InputState>();
    return fakes;
}

}  // namespace eng
