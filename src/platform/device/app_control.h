#pragma once
// The game asking to end. The request is a flag the front-end reads at the end of the frame,
// so the frame that asked still finishes and saves.
namespace eng {

class AppControl {
  public:
    virtual ~AppControl() = default;
    virtual void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

  private:
    bool quitRequested_ = false;
};

class FakeAppControl final : public AppControl {
  public:
    void Quit() override {
        ++quitCalls;
        AppControl::Quit();
    }
    int quitCalls = 0;
};

}  // namespace eng
