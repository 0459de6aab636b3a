#pragma once
// One choice a frame: the first Take() in a frame succeeds, every later one in that frame fails.
// Two taps that land in the same frame (two fingers, a double tap the window gathered into one
// frame, two buttons of one panel) are one choice, and the first decides.
#include <cstdint>

#include "platform/engine/time.h"

namespace eng {

class FrameLatch {
  public:
    bool Take() {
        const int64_t frame = Time::frameCount();
        if (frame == frame_) return false;
        frame_ = frame;
        return true;
    }
    // Taken in the frame running now.
    bool TakenThisFrame() const { return frame_ == Time::frameCount(); }

  private:
    int64_t frame_ = -1;
};

}  // namespace eng
