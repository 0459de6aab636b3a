#pragma once
// Geometry the game makes while it runs (a level's road), drawn by the MeshRenderer on the same
// object when that renderer's mesh is "generated": the renderer's material colours it and its
// size is left alone (the positions are in the object's own metres). It is not scene data:
// whoever fills it calls MarkChanged, and the version tells the drawing to upload it again.
#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"
#include "platform/math/vector3.h"

namespace eng {

class MeshFilter : public Component {
    ENG_COMPONENT(MeshFilter)
  public:
    std::vector<Vector3> positions, normals;  // one normal per position
    std::vector<uint16_t> indices;            // three per triangle

    void MarkChanged() { ++version_; }
    unsigned version() const { return version_; }

  private:
    unsigned version_ = 0;
};

}  // namespace eng
