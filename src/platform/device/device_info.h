#pragma once
// What the game may ask about the machine it runs on: memory for quality presets, the screen's
// refresh rate for frame pacing, and whether it is a phone or tablet for touch controls.
namespace eng {

class DeviceInfo {
  public:
    virtual ~DeviceInfo() = default;
    virtual int SystemMemoryMB() const = 0;
    virtual int RefreshRateHz() const = 0;
    virtual bool IsMobile() const = 0;
};

// Answers whatever a test or a scripted session sets; the defaults are a mid-range desktop.
class FakeDeviceInfo final : public DeviceInfo {
  public:
    int SystemMemoryMB() const override { return systemMemoryMB; }
    int RefreshRateHz() const override { return refreshRateHz; }
    bool IsMobile() const override { return mobile; }

    int systemMemoryMB = 4096;
    int refreshRateHz = 60;
    bool mobile = false;
};

}  // namespace eng
