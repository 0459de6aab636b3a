/*
 * Turns the road described by the component's fields into things the engine can draw and collide
 * with. Rebuild copies the fields into a shape, has road::Build sweep it, makes a child object for
 * each mesh and gives the collision triangles to the MeshCollider on the same object. Awake runs
 * the first build, and geometry() runs one itself if it is asked earlier.
 */
#include "level/road_surface.h"

#include "platform/engine/engine.h"
#include "platform/media/mesh_filter.h"
#include "platform/media/renderer.h"
#include "platform/physics/collider.h"

void RoadSurface::Describe(eng::TypeBuilder<RoadSurface>& t) {
    t.field("points", &RoadSurface::points)
        .field("banks", &RoadSurface::banks)
        .field("width", &RoadSurface::width)
        .field("shoulder", &RoadSurface::shoulder)
        .field("kerbHeight", &RoadSurface::kerbHeight)
        .field("bridges", &RoadSurface::bridges)
        .field("runOut", &RoadSurface::runOut)
        .field("roadMaterial", &RoadSurface::roadMaterial)
        .field("lineMaterial", &RoadSurface::lineMaterial)
        .field("edgeMaterial", &RoadSurface::edgeMaterial)
        .field("bridgeMaterial", &RoadSurface::bridgeMaterial);
}

void RoadSurface::Awake() {
    Rebuild();
}

void RoadSurface::Rebuild() {
    road::Shape shape;
    shape.points = points;
    shape.banks = banks;
    shape.width = width;
    shape.shoulder = shoulder;
    shape.kerbHeight = kerbHeight;
    shape.bridges = bridges;
    shape.runOut = runOut;
    geometry_ = road::Build(shape, {roadMaterial, lineMaterial, edgeMaterial, bridgeMaterial});
    built_ = true;
    // Goes up with each rebuild, so whoever kept an older number can tell that the geometry was
    // replaced.
    ++version_;
    // One drawn piece per material and stretch of road, as children of the road.
    for (const eng::Ref<eng::GameObject>& piece : pieces_)
        if (piece) eng::Engine::Current().Destroy(*piece);
    // Dropped before the new pieces are added, so the next rebuild destroys just the pieces of
    // this one.
    pieces_.clear();
    for (size_t i = 0; i < geometry_.meshes.size(); ++i) {
        const road::Mesh& mesh = geometry_.meshes[i];
        eng::GameObject& piece = eng::Engine::Current().CreateObject(
            "Stretch_" + std::to_string(i) + "_" + mesh.material, &transform());
        auto& filter = piece.AddComponent<eng::MeshFilter>();
        filter.positions = mesh.positions;
        filter.normals = mesh.normals;
        filter.indices = mesh.indices;
        filter.MarkChanged();
        auto& renderer = piece.AddComponent<eng::MeshRenderer>();
        renderer.mesh = "generated";
        renderer.SetSharedMaterial(mesh.material);
        pieces_.emplace_back(&piece);
    }
    // The collider is optional: without one the road is drawn but this component gives it no
    // collision.
    if (auto* collider = GetComponent<eng::MeshCollider>()) {
        collider->vertices = geometry_.collisionVertices;
        collider->triangles = geometry_.collisionTriangles;
        collider->MarkChanged();
    }
}

const road::Geometry& RoadSurface::geometry() {
    // The returned reference stays the same object, but its contents change with each Rebuild.
    if (!built_) Rebuild();
    return geometry_;
}
