#pragma once
// What the world renderer is told each frame, read from the game: the main camera's view (held
// through a cut scene that switches the camera off), the sky's hour, every shown MeshRenderer as
// its model, material colour and surface at its object's pose (a wheel where its VehicleWheel hangs
// it), height fields as ground keyed by their version, and the lamps of the Light objects. The
// renderer sees only the list; this is the one place that knows both sides.
#include <cstdint>
#include <map>
#include <memory>

#include "frontend/game_screen.h"
#include "render/draw_list.h"

namespace eng {
class Engine;
class MeshFilter;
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
    // The renderer's form of a game-made mesh, made again only when its version moves.
    std::shared_ptr<const render::MeshData> MeshDataOf(const eng::MeshFilter& filter) const;
    struct Made {
        unsigned version = 0;
        std::shared_ptr<const render::MeshData> data;
        uint64_t seen = 0;
    };
    mutable std::map<uint64_t, Made> made_;
    uint64_t frame_ = 0;
    render::View lastView_;
    int viewSceneLoads_ = -1;
};

// A world source for a screen of its own: an extraction that remembers that screen's last view.
WorldSource MakeWorldSource();

}  // namespace app
