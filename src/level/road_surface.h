#pragma once
// The level's road, built when the level first comes into play from the centre line its file
// carries (the level file stays small: a few hundred points instead of the mesh). The drawn
// surface and the surface the truck drives on are the same triangles: the road fills the
// MeshCollider on its own object with them.
//
// Fields, as level data writes them:
//   points        the centre line at the surface, start to finish (x across, y up, z along)
//   banks         degrees per point, + lowers the right side (omitted: level)
//   width         the carriageway, edge to edge; shoulder: the pavement, shoulder or verge
//   kerbHeight    > 0: a raised kerb along both edges of the carriageway
//   bridges       pairs of distances along the road, [from, to] of each bridge
//   runOut        metres of level road added straight on before the start and after the finish
//   roadMaterial, lineMaterial, edgeMaterial, bridgeMaterial   what each part is drawn in
#include <string>
#include <vector>

#include "level/road_geometry.h"
#include "platform/engine/game_object.h"

class RoadSurface : public eng::Component {
    ENG_COMPONENT(RoadSurface)
  public:
    std::vector<eng::Vector3> points;
    std::vector<float> banks;
    float width = 14;
    float shoulder = 1;
    float kerbHeight = 0;
    std::vector<float> bridges;
    float runOut = 0;
    std::string roadMaterial = "asphalt", lineMaterial = "road_line", edgeMaterial = "grass",
                bridgeMaterial = "concrete";

    void Awake() override;

    // The road's geometry in its object's space, built on first use (and again after Rebuild).
    const road::Geometry& geometry();
    // Call after changing the fields of a live road; the version tells the drawing it changed.
    void Rebuild();
    unsigned version() const { return version_; }

  private:
    road::Geometry geometry_;
    std::vector<eng::Ref<eng::GameObject>> pieces_;
    bool built_ = false;
    unsigned version_ = 0;
};
