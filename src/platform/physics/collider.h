#pragma once
// Shapes that collide or, as triggers, report what enters them. A collider belongs to the body of
// the Rigidbody on its object or the nearest parent (several colliders make one compound body);
// with no Rigidbody above it, it is static scenery. Disabling the component takes it out of the world.
#include "platform/engine/component.h"
#include "platform/engine/registry.h"
#include "platform/math/vector3.h"

namespace eng {

class Rigidbody;

// A collider's outline in the ground plane, in world units (scale applied).
struct PlanarShape {
    enum class Kind { Box, Circle };
    Kind kind = Kind::Box;
    float halfX = 0.5f, halfZ = 0.5f;  // box
    float radius = 0.5f;               // circle
};

class Collider : public Component {
    ENG_COMPONENT(Collider)
  public:
    bool isTrigger = false;
    Vector3 center;  // offset in the object's own space

    // The Rigidbody on this object or the nearest parent; nullptr for static scenery.
    Rigidbody* attachedRigidbody() const;
    virtual PlanarShape planarShape() const = 0;
};

class BoxCollider : public Collider {
    ENG_COMPONENT(BoxCollider)
  public:
    Vector3 size = Vector3::one();  // x and z are used, times the object's scale

    PlanarShape planarShape() const override;
};

class SphereCollider : public Collider {
    ENG_COMPONENT(SphereCollider)
  public:
    float radius = 0.5f;  // times the larger of the object's x and z scale

    PlanarShape planarShape() const override;
};

}  // namespace eng
