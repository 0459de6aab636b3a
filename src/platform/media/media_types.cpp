/*
 * Enters the material, drawing, animation, sound, camera and light types in the type registry with
 * one explicit call.
 */
#include "platform/media/media_types.h"

#include "platform/media/animator.h"
#include "platform/media/audio.h"
#include "platform/media/camera.h"
#include "platform/media/light.h"
#include "platform/media/material.h"
#include "platform/media/mesh_filter.h"
#include "platform/media/renderer.h"

namespace eng {

void RegisterMediaTypes() {
    TypeRegistry& r = TypeRegistry::Get();
    r.Ensure<Material>();
    r.Ensure<MaterialDefinition>();
    // Renderer is abstract, so this entry stands for a base type that cannot be instantiated
    // itself.
    r.Ensure<Renderer>();
    r.Ensure<MeshRenderer>();
    r.Ensure<MeshFilter>();
    r.Ensure<Animator>();
    r.Ensure<AudioSource>();
    r.Ensure<Camera>();
    r.Ensure<Light>();
}

}  // namespace eng
