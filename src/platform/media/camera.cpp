/*
 * Registers the camera's fields and finds the main camera by tag, passing over inactive or
 * disabled ones so that a later tagged camera can take their place.
 */
#include "platform/media/camera.h"

#include "platform/engine/game_object.h"

namespace eng {

void Camera::Describe(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("depth", &Camera::depth);
}

Camera* Camera::main() {
    for (GameObject* go : GameObject::FindGameObjectsWithTag("MainCamera")) {
        for (Camera* c : go->GetComponents<Camera>())
            if (c->isActiveAndEnabled()) return c;
    }
    return nullptr;
}

}  // namespace eng
