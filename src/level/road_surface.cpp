#include "level/road_surface.h"

#include "platform/physics/collider.h"

void RoadSurface::Describe(eng::TypeBuilder<RoadSurface>& t) {
    t.field("points", &RoadSurface::points)
        .field("banks", &RoadSurface::banks)
        .field("width", &RoadSurface::width)
        .field("shoulder", &RoadSurface::shoulder)
        .field("kerbHeight", &RoadSurface::kerbHeight)
        .field("bridges", &RoadSurface::bridges)
        .field("roadMaterial", &RoadSurface::roadMaterial)
        .field("lineMaterial", &RoadSurface::lineMaterial)
        .field("edgeMaterial", &RoadSurface::edgeMaterial)
        .field("bridgeMaterial", &RoadSurface::bridgeMaterial);
}

void RoadSurface::Awake() { Rebuild(); }

void RoadSurface::Rebuild() {
    road::Shape shape;
    shape.points = points;
    shape.banks = banks;
    shape.width = width;
    shape.shoulder = shoulder;
    shape.kerbHeight = kerbHeight;
    shape.bridges = bridges;
    geometry_ = road::Build(shape, {roadMaterial, lineMaterial, edgeMaterial, bridgeMaterial});
    built_ = true;
    ++version_;
    if (auto* collider = GetComponent<eng::MeshCollider>()) {
        collider->vertices = geometry_.collisionVertices;
        collider->triangles = geometry_.collisionTriangles;
        collider->MarkChanged();
    }
}

const road::Geometry& RoadSurface::geometry() {
    if (!built_) Rebuild();
    return geometry_;
}
