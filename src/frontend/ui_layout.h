#pragma once
// Where the interface widgets are on the screen. Canvases lay their widgets out at their reference
// size; that rectangle is fitted into the window (the same scale on both axes, centred), so what
// the game measures with RectTransform::rect() is what is drawn. Every widget's rectangle follows
// its anchors, pivot, anchored position and the x/y scale of its transform and its parents.
//
// The same walk gives the drawing order (canvases by sortingOrder, then each tree depth first in
// sibling order) and, read backwards, the order clicks look for a target in.
#include <vector>

#include "frontend/painter.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace app {

struct CanvasFit {
    float scale = 1;                 // screen pixels per canvas unit
    float offsetX = 0, offsetY = 0;  // screen pixels from the window's top-left to the canvas's

    // Canvas units (origin bottom-left, y up) to screen pixels (origin top-left, y down).
    ScreenRect ToScreen(float x, float y, float w, float h, float canvasHeight) const;
};

CanvasFit FitCanvas(const eng::Canvas& canvas, int screenWidth, int screenHeight);

struct LaidOutWidget {
    eng::GameObject* object = nullptr;
    const eng::Canvas* canvas = nullptr;  // the root canvas it is drawn on
    ScreenRect rect;                      // screen pixels
    float scale = 1;                      // screen pixels per widget unit (text sizes scale with it)
    int depth = 0;                        // levels below the canvas root (the root is 0)
};

class UiLayout {
  public:
    UiLayout(int screenWidth, int screenHeight) : width_(screenWidth), height_(screenHeight) {}

    // Every object active in the hierarchy under an active root canvas of the loaded scenes, back
    // to front. Objects without a RectTransform take their parent's rectangle.
    std::vector<LaidOutWidget> Collect(const eng::Engine& engine) const;
    // The same for one canvas tree (its root included).
    void CollectCanvas(const eng::Canvas& canvas, std::vector<LaidOutWidget>& out) const;

    int width() const { return width_; }
    int height() const { return height_; }

  private:
    int width_, height_;
};

// The laid-out entry of an object, or null when it is not on screen (or `go` is null).
const LaidOutWidget* FindLaidOut(const std::vector<LaidOutWidget>& widgets, const eng::GameObject* go);

// Screen point (top-left origin) from an input position (pixels from the bottom-left, y up).
inline Point FromInputPosition(float x, float y, int screenHeight) {
    return {x, static_cast<float>(screenHeight) - y};
}

}  // namespace app
