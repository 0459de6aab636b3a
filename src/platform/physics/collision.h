#pragma once
// What a collision hook is told. Everything describes the OTHER side of the contact.
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/transform.h"
#include "platform/math/vector3.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace eng {

struct ContactPoint {
    Vector3 point;   // world, where the surfaces meet
    Vector3 normal;  // unit, pointing from the other side toward the receiver
};

struct Collision {
    // The object whose collider was hit (a child of a compound body stays itself).
    Ref<GameObject> gameObject;
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;  // empty for static scenery
    Ref<Transform> transform;  // of `gameObject`
    std::vector<ContactPoint> contacts;
    // Velocity of the other side minus that of the receiver, as they met (before the solver).
    Vector3 relativeVelocity;

    const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<size_t>(index)); }
    int contactCount() const { return static_cast<int>(contacts.size()); }
};

}  // namespace eng
