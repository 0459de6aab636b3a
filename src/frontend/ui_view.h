#pragma once
// Draws the interface canvases. Sprites have no picture files, so each sprite name is drawn as a
// shape of its own kind (panel, button, gauge, frame, picture ...) in a colour picked from the
// name; every colour stays light enough for the dark grey labels the scenes use.
#include <string_view>

#include "frontend/painter.h"
#include "frontend/ui_layout.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace app {

class UiView {
  public:
    // Draws every active canvas of the loaded scenes over what is already drawn, back to front.
    void Draw(Painter& painter, const eng::Engine& engine);
    // The widgets of an already collected layout, in order.
    void DrawWidgets(Painter& painter, const std::vector<LaidOutWidget>& widgets);

    // The colour a sprite's look is based on (white for no sprite, so the Image colour is exact).
    static eng::Color SpriteColor(std::string_view spriteName);
    // What an Image's rectangle is filled with: its sprite's colour times the Image colour.
    static eng::Color ImageColor(const eng::Image& image);
    // How a button that cannot be pressed shows a colour: washed out towards grey.
    static eng::Color Greyed(const eng::Color& c);

  private:
    void DrawImage(Painter& painter, const LaidOutWidget& w, const eng::Image& image, bool greyed);
    void DrawSlider(Painter& painter, const LaidOutWidget& w, const eng::Slider& slider);
    // `overWorld`: nothing of the interface lies behind the label, only the 3D world.
    void DrawText(Painter& painter, const LaidOutWidget& w, const eng::Text& text, bool dimmed,
                  bool overWorld);
};

}  // namespace app
