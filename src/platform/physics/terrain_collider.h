#pragma once
// Ground that rises and falls: a height field over a regular grid. Scenery only.
//
// Fields, as level data writes them:
//   size        extent in metres: x across (world x), z along (world z); y is not used, heights
//               are in metres already. The object's position is the centre of the field and
//               height 0 is at the object's own height.
//   resolution  samples along each side (at least 2); the grid has resolution x resolution
//               samples, spaced size.x / (resolution - 1) across and size.z / (resolution - 1) along.
//   heights     resolution * resolution heights in metres, row by row: the first row lies at
//               -z/2, the last at +z/2; each row runs from -x/2 to +x/2. Missing samples are 0,
//               extra ones are ignored.
// Turning the object turns the field about its centre; scaling it scales the grid and heights.
// The field is one-sided: things are held above it, never below.
#include <vector>

#include "platform/physics/collider.h"

namespace eng {

class TerrainCollider : public Collider {
    ENG_COMPONENT(TerrainCollider)
  public:
    Vector3 size{100, 0, 100};
    int resolution = 2;
    std::vector<float> heights;

    // Call after changing heights on a live collider.
    void MarkChanged() { ++version_; }
    // Counts the changes, so whoever keeps a copy of the field (the ground's mesh) remakes it only then.
    unsigned version() const { return version_; }

    // Height of the field (world y) at world point (x, z), or the object's height outside it.
    float HeightAt(float x, float z) const;
    // The sample at grid column `ix` (across), row `iz` (along), 0 when missing.
    float Sample(int ix, int iz) const;
    int samples() const { return resolution < 2 ? 2 : resolution; }

    PlanarShape planarShape() const override;
    ShapeParams shapeParams() const override;

  private:
    unsigned version_ = 0;
};

}  // namespace eng
