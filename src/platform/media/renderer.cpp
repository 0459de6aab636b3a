#include "platform/media/renderer.h"

#include "platform/media/mesh_filter.h"

namespace eng {

const std::shared_ptr<Material>& SharedMaterial::get() const {
    if (!material_) material_ = MaterialLibrary::Get("");
    return material_;
}

Renderer::~Renderer() = default;

void Renderer::Describe(TypeBuilder<Renderer>& t) {
    DescribeRenderer(t);
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    shared_ = SharedMaterial(m ? std::move(m) : MaterialLibrary::Get(""));
    own_.reset();
}

Material& Renderer::material() {
    if (!own_) {
        own_ = std::make_unique<Material>(sharedMaterial());
        own_->name += " (Instance)";
    }
    return *own_;
}

void MeshFilter::Describe(TypeBuilder<MeshFilter>&) {}

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
    DescribeRenderer(t);
    t.field("mesh", &MeshRenderer::mesh).field("size", &MeshRenderer::size);
}

}  // namespace eng
