/*
 * Ties renderers to their materials and keeps a process-wide list of enabled mesh renderers. A
 * renderer shows its shared material until material() splits off a private copy, which stays in
 * use until SetSharedMaterial drops it. Each mesh renderer remembers its slot in the list, so Hide
 * needs no search but must renumber the entries behind it.
 */
#include "platform/media/renderer.h"

#include <algorithm>
#include <cstddef>

#include "platform/media/mesh_filter.h"

namespace eng {

const std::shared_ptr<Material>& SharedMaterial::get() const {
    // Resolved on first use and then kept, so this link holds the same material even after the
    // library is cleared.
    if (!material_) material_ = MaterialLibrary::Get("");
    return material_;
}

// A pure virtual destructor still needs a body, because derived destructors call it.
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
        // The copy is a snapshot: later changes to the shared material do not reach it.
        own_ = std::make_unique<Material>(sharedMaterial());
        own_->name += " (Instance)";
    }
    return *own_;
}

void MeshFilter::Describe(TypeBuilder<MeshFilter>&) {}

const std::vector<std::string>& MeshNames() {
    static const std::vector<std::string> names = {"box",     "cylinder", "cone",    "sphere",
                                                   "wedge",   "arrow",    "ring",    "plane",
                                                   "capsule", "quad",     "terrain", "wheel"};
    return names;
}

bool IsMeshName(const std::string& name) {
    const auto& names = MeshNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

namespace {
std::vector<MeshRenderer*>& ShownList() {
    static std::vector<MeshRenderer*> shown;
    return shown;
}
}  // namespace

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
    DescribeRenderer(t);
    t.field("mesh", &MeshRenderer::mesh)
        .check(&MeshRenderer::mesh, IsMeshName, "expected a mesh name")
        .field("size", &MeshRenderer::size);
}

MeshRenderer::~MeshRenderer() {
    Hide();
}

void MeshRenderer::OnEnable() {
    if (shownSlot_ != kNotShown) return;
    shownSlot_ = ShownList().size();
    ShownList().push_back(this);
}

void MeshRenderer::OnDisable() {
    Hide();
}

void MeshRenderer::Hide() {
    if (shownSlot_ == kNotShown) return;
    auto& shown = ShownList();
    // Keeps the order: the draw list of a steady scene stays the same from frame to frame.
    shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(shownSlot_));
    // Hiding slot 1 of A, B, C, D leaves A, C, D, so C goes from 2 to 1 and D from 3 to 2. Stale
    // slots would make a later Hide erase the wrong entry.
    for (size_t i = shownSlot_; i < shown.size(); ++i)
        shown[i]->shownSlot_ = i;
    shownSlot_ = kNotShown;
}

const std::vector<MeshRenderer*>& MeshRenderer::Shown() {
    return ShownList();
}

}  // namespace eng
