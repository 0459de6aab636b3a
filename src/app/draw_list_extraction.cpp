/*
 * Once a frame, Fill settles the view, reads the sky, then walks the shown renderers and the
 * shining lights into the draw list. AddRenderer sends each renderer down one of three paths:
 * terrain, generated mesh or stock model. Two things outlive a frame: the last camera view, and
 * the converted copies of generated meshes, which MeshDataOf stamps with the frame number so that
 * Fill can drop the unstamped ones. An instance therefore belongs to one sequence of frames.
 */
#include "app/draw_list_extraction.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/media/camera.h"
#include "platform/media/light.h"
#include "platform/media/material.h"
#include "platform/media/mesh_filter.h"
#include "platform/media/renderer.h"
#include "platform/physics/terrain_collider.h"
#include "platform/sky/sky_time_of_day.h"
#include "platform/vehicle/vehicle_wheel.h"

namespace app {

namespace {

render::Look LookOf(const eng::Material& material) {
    render::Look look;
    look.colour = material.color;
    // Material data is checked on load, so an unknown name cannot get here; plain if it ever does.
    if (!render::SurfaceNamed(material.surface, look.surface)) look.surface = render::Surface::Plain;
    look.offsetX = material.mainTextureOffset.x;
    look.offsetY = material.mainTextureOffset.y;
    return look;
}

}  // namespace

void DrawListExtraction::AddRenderer(const eng::MeshRenderer& renderer, render::DrawList& out) const {
    // A "terrain" renderer with no TerrainCollider falls through and is drawn as a model, whereas
    // a "generated" one with no MeshFilter draws nothing.
    if (renderer.mesh == "terrain") {
        if (const auto* field = renderer.GetComponent<eng::TerrainCollider>()) {
            // Ground shaped by the height field beside it, in the field's own metres.
            const eng::Transform& t = renderer.transform();
            render::TerrainDraw draw;
            draw.id = field->GetInstanceID();
            draw.version = field->version();
            draw.size = field->size;
            draw.samples = field->samples();
            // A pointer into the collider, not a copy: the list must be used before the collider
            // goes away or its heights are replaced.
            draw.heights = &field->heights;
            draw.centre = field->center;
            draw.world = render::Mat4::TRS(t.position(), t.rotation(), t.lossyScale());
            draw.look = LookOf(renderer.displayedMaterial());
            out.terrains.push_back(draw);
            return;
        }
    }
    if (renderer.mesh == "generated") {
        // A mesh the game made (a road): the same copy while its version holds.
        if (const auto* filter = renderer.GetComponent<eng::MeshFilter>()) {
            const eng::Transform& t = renderer.transform();
            render::MeshDraw draw;
            draw.id = filter->GetInstanceID();
            draw.version = filter->version();
            draw.data = MeshDataOf(*filter);
            draw.world = render::Mat4::TRS(t.position(), t.rotation(), t.lossyScale());
            draw.look = LookOf(renderer.displayedMaterial());
            out.meshes.push_back(std::move(draw));
        }
        return;
    }
    out.models.push_back(ModelOf(renderer));
}

std::shared_ptr<const render::MeshData> DrawListExtraction::MeshDataOf(const eng::MeshFilter& filter) const {
    Made& made = made_[filter.GetInstanceID()];
    // A first lookup creates an entry with version 0 and no data. Testing the data as well makes a
    // filter whose own version is 0 get built too.
    if (!made.data || made.version != filter.version()) {
        // A changed mesh gets a new MeshData rather than an edit in place, so a draw list still
        // holding the old pointer keeps consistent data.
        auto data = std::make_shared<render::MeshData>();
        data->vertices.reserve(filter.positions.size());
        for (size_t i = 0; i < filter.positions.size(); ++i) {
            const eng::Vector3 p = filter.positions[i];
            // Vertices beyond the end of the normals point up: with 4 positions and 2 normals,
            // vertices 2 and 3 get the up vector.
            const eng::Vector3 n = i < filter.normals.size() ? filter.normals[i] : eng::Vector3::up();
            data->vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z});
        }
        data->indices.assign(filter.indices.begin(), filter.indices.end());
        made.data = std::move(data);
        made.version = filter.version();
    }
    // The stamp is needed on cache hits too; without it Fill would erase the entry and the mesh
    // would be converted again next frame.
    made.seen = frame_;
    return made.data;
}

render::ModelDraw DrawListExtraction::ModelOf(const eng::MeshRenderer& renderer) {
    const eng::Transform& t = renderer.transform();
    render::ModelDraw draw;
    // A negative index becomes 0, so a name without a model of its own is drawn as the first one.
    draw.model = std::max(render::ModelIndex(renderer.mesh), 0);
    // A wheel is drawn where its suspension hangs it, not at the top of its travel.
    const auto* wheel = renderer.GetComponent<eng::VehicleWheel>();
    const eng::Vector3 position = wheel ? wheel->DrawPosition() : t.position();
    // Only models combine the renderer's own size with the object's scale; terrain and generated
    // meshes use the scale alone.
    draw.world =
        render::Mat4::TRS(position, t.rotation(), eng::Vector3::Scale(renderer.size, t.lossyScale()));
    draw.look = LookOf(renderer.displayedMaterial());
    return draw;
}

void DrawListExtraction::Fill(const eng::Engine& engine, render::DrawList& out) {
    out.Clear();
    if (const eng::Camera* cam = eng::Camera::main()) {
        const eng::Transform& t = cam->transform();
        lastView_.has = true;
        lastView_.eye = t.position();
        lastView_.rotation = t.rotation();
        lastView_.fieldOfView = cam->fieldOfView;
        // Remembers which load the view belongs to. If the camera was last on at load count 3, the
        // view is held while the count stays 3 and cleared when it reaches 4.
        viewSceneLoads_ = engine.sceneLoadCount();
    } else if (viewSceneLoads_ != engine.sceneLoadCount()) {
        // Cut scenes switch the driving camera off and play where it last looked; a new scene
        // has nothing to look from until its camera comes on.
        lastView_ = {};
    }
    out.view = lastView_;

    const eng::SkyTimeOfDay* sky = eng::SkyTimeOfDay::Current();
    // Without a sky the scene is drawn at noon in full light.
    out.hours = sky ? sky->timeOfDay : 12.0f;
    out.lightLevel = sky ? sky->LightLevel() : 1.0f;
    out.seconds = static_cast<float>(engine.time().time);
    if (std::shared_ptr<eng::Material> ground = eng::MaterialLibrary::Find("ground"))
        out.ground = ground->color;

    // Advanced before the walk, so stamps from the previous frame no longer match when stale
    // copies are erased below.
    ++frame_;
    for (const eng::MeshRenderer* renderer : eng::MeshRenderer::Shown())
        if (renderer->isActiveAndEnabled()) AddRenderer(*renderer, out);
    // Copies of game-made meshes no longer drawn go with them.
    std::erase_if(made_, [this](const auto& entry) { return entry.second.seen != frame_; });

    for (const eng::Light* light : eng::Light::Shining()) {
        if (!light->isActiveAndEnabled()) continue;
        const eng::Transform& t = light->transform();
        render::Lamp lamp;
        lamp.position = t.position();
        lamp.direction = t.forward();
        lamp.colour = light->color;
        lamp.intensity = light->intensity;
        // Half the cone's full angle, in radians. The clamp keeps the half angle under 90 degrees,
        // so its cosine stays above 0. A spotAngle of 60 gives 30 degrees and an outerCos of about
        // 0.866; innerCos is taken at 15 degrees, about 0.966.
        const float half = std::clamp(light->spotAngle, 1.0f, 179.0f) * 0.5f * 0.0174532925f;
        lamp.outerCos = std::cos(half);
        lamp.innerCos = std::cos(half * 0.5f);
        out.lamps.push_back(lamp);
    }
}

WorldSource MakeWorldSource() {
    // Held by shared_ptr so that copies of the returned function share one view memory and one
    // mesh cache.
    auto extraction = std::make_shared<DrawListExtraction>();
    return [extraction](const eng::Engine& engine, render::DrawList& out) { extraction->Fill(engine, out); };
}

}  // namespace app
