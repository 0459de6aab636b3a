#pragma once
// Shapes that collide or, as triggers, report what enters them. A collider belongs to the body of
// the Rigidbody on its object or the nearest parent (several colliders make one compound body);
// with no Rigidbody above it, it is static scenery. Disabling the component takes it out of the world.
//
// Colliders tell the world when they are enabled, disabled or destroyed; the world notices moves
// and shape changes itself, by transform versions, without walking the scenes.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"
#include "platform/math/vector3.h"

namespace eng {

class Rigidbody;

// A collider's outline in the ground plane, in world units (scale applied). The top-down view
// draws zones from it.
struct PlanarShape {
    enum class Kind { Box, Circle };
    Kind kind = Kind::Box;
    float halfX = 0.5f, halfZ = 0.5f;  // box
    float radius = 0.5f;               // circle
};

// What the world builds a collision shape from, in the collider's own units (scale not applied).
struct ShapeParams {
    enum class Kind { Box, Sphere, Capsule, Mesh, Terrain };
    Kind kind = Kind::Box;
    Vector3 size = Vector3::one();  // box: full size; capsule: (radius, height, axis 0/1/2)
    float radius = 0.5f;
    // Changes whenever mesh or terrain data change, so the world rebuilds the shape.
    unsigned dataVersion = 0;
    bool operator==(const ShapeParams&) const = default;
};

class Collider : public Component {
    ENG_COMPONENT(Collider)
  public:
    bool isTrigger = false;
    Vector3 center;  // offset in the object's own space

    // The Rigidbody on this object or the nearest parent; nullptr for static scenery.
    Rigidbody* attachedRigidbody() const;
    virtual PlanarShape planarShape() const = 0;
    virtual ShapeParams shapeParams() const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

class BoxCollider : public Collider {
    ENG_COMPONENT(BoxCollider)
  public:
    Vector3 size = Vector3::one();  // times the object's scale

    PlanarShape planarShape() const override;
    ShapeParams shapeParams() const override;
};

class SphereCollider : public Collider {
    ENG_COMPONENT(SphereCollider)
  public:
    float radius = 0.5f;  // times the larger of the object's scales

    PlanarShape planarShape() const override;
    ShapeParams shapeParams() const override;
};

// A pill: a cylinder of `height` overall (caps included) with round ends, along one local axis.
class CapsuleCollider : public Collider {
    ENG_COMPONENT(CapsuleCollider)
  public:
    float radius = 0.5f;
    float height = 2;
    int direction = 1;  // 0 = x, 1 = y, 2 = z

    PlanarShape planarShape() const override;
    ShapeParams shapeParams() const override;
};

// A static triangle mesh in the object's own space: scenery only (a mesh under a Rigidbody is
// left out of the world, with an error line). `triangles` holds three vertex indices per triangle.
class MeshCollider : public Collider {
    ENG_COMPONENT(MeshCollider)
  public:
    std::vector<Vector3> vertices;
    std::vector<int> triangles;

    // Call after changing vertices or triangles on a live collider.
    void MarkChanged() { ++version_; }

    PlanarShape planarShape() const override;
    ShapeParams shapeParams() const override;

  private:
    unsigned version_ = 0;
};

void RegisterPhysicsTypes();

}  // namespace eng
