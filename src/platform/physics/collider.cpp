#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/physics/rigidbody.h"

namespace eng {

void Collider::Describe(TypeBuilder<Collider>& t) {
    t.field("isTrigger", &Collider::isTrigger).field("center", &Collider::center);
}

Rigidbody* Collider::attachedRigidbody() const {
    return GetComponentInParent<Rigidbody>();
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    t.field("isTrigger", &BoxCollider::isTrigger)
        .field("center", &BoxCollider::center)
        .field("size", &BoxCollider::size);
}

PlanarShape BoxCollider::planarShape() const {
    Vector3 s = transform().lossyScale();
    PlanarShape shape;
    shape.kind = PlanarShape::Kind::Box;
    shape.halfX = 0.5f * std::fabs(size.x * s.x);
    shape.halfZ = 0.5f * std::fabs(size.z * s.z);
    return shape;
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
    t.field("isTrigger", &SphereCollider::isTrigger)
        .field("center", &SphereCollider::center)
        .field("radius", &SphereCollider::radius);
}

PlanarShape SphereCollider::planarShape() const {
    Vector3 s = transform().lossyScale();
    PlanarShape shape;
    shape.kind = PlanarShape::Kind::Circle;
    shape.radius = std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.z));
    return shape;
}

}  // namespace eng
