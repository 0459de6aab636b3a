#pragma once
// A short buzz of the handset, used for crashes and rewards.
namespace eng {

class Vibrator {
  public:
    virtual ~Vibrator() = default;
    virtual void Vibrate() = 0;
};

class FakeVibrator final : public Vibrator {
  public:
    void Vibrate() override { ++calls; }
    int calls = 0;
};

}  // namespace eng
