#pragma once
// What the world renderer is told each frame, read from the game: the main camera's view (held
// through a cut scene that switches the camera off), the sky's hour, every shown MeshRenderer as
// its model, material colour and surface at its object's pose (a wheel where its VehicleWheel hangs
// it), height fields as ground keyed by their version, and the lamps of the Light objects. The
// renderer sees only the list; this is the one place that knows both sides.
#include "frontend/game_screen.h"
#include "render/draw_list.h"

namespace eng {
class Engine;
class MeshRenderer;
}  // namespace eng

namespace app {

class DrawListExtraction {
  public:
    // Empties `out` and fills it from the loaded scenes of `engine`.
    void Fill(const eng::Engine& engine, render::DrawList& out);
    // How a renderer that is not ground is drawn: its model, where, in which look.
    static render::ModelDraw ModelOf(const eng::MeshRenderer& renderer);

  private:
    void AddRenderer(const eng::MeshRenderer& renderer, render::DrawList& out) const;
    render::View lastView_;
    int viewSceneLoads_ = -1;
};

// A world source for a screen of its own: an extraction that remembers that screen's last view.
WorldSource MakeWorldSource();

}  // namespace app
