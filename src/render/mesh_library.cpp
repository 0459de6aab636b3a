/*
 * Builds vertex and index data on the CPU for a fixed set of unit shapes and for height fields,
 * and keeps the table of models put together from those shapes. BuildShape drives a Builder, whose
 * helpers append vertices and then triangles that point at them, and moves the result out. The
 * model table is made on first use and stays unchanged, so an index from ModelIndex holds for the
 * whole run. BuildTerrain works without the Builder, as it samples heights and derives its normals
 * from them.
 */
#include "render/mesh_library.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace render {

namespace {

using eng::Color;
using eng::Vector3;

constexpr float kPi = std::numbers::pi_v<float>;

// Collects one mesh. Indices count from the start of data, so several helpers can add to the same
// mesh one after another, as the capsule does.
class Builder {
  public:
    MeshData data;
    // Takes a normal of any length and stores it as a unit vector. The index returned has 16 bits
    // and would wrap after 65536 vertices; the largest grid built here, the terrain patch, has 17
    // x 17 = 289.
    uint16_t Add(const Vector3& p, const Vector3& n) {
        const Vector3 u = n.normalized();
        data.vertices.push_back({p.x, p.y, p.z, u.x, u.y, u.z});
        return static_cast<uint16_t>(data.vertices.size() - 1);
    }
    void Tri(uint16_t a, uint16_t b, uint16_t c) { data.indices.insert(data.indices.end(), {a, b, c}); }
    // A flat quad, corners in order.
    void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
        // The first three corners give the normal, so their order decides which way the face
        // looks: for the box's first face, (1, 0, 0) x (1, 1, 0) = (0, 0, 1). Corners are not
        // shared with other faces, which keeps the edges sharp.
        Vector3 n = Vector3::Cross(b - a, c - a);
        const uint16_t i = Add(a, n), j = Add(b, n), k = Add(c, n), l = Add(d, n);
        Tri(i, j, k);
        Tri(i, k, l);
    }
    void Triangle(const Vector3& a, const Vector3& b, const Vector3& c) {
        Vector3 n = Vector3::Cross(b - a, c - a);
        // C++ leaves the order of the three Add calls open, so the vertices may be stored in any
        // order. The indices still come out as a, b, c.
        Tri(Add(a, n), Add(b, n), Add(c, n));
    }
    void Box() {
        const float h = 0.5f;
        Quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});
        Quad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h});
        Quad({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h});
        Quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h});
        Quad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h});
        Quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});
    }
    // A round body about y from y0 (radius r0) to y1 (radius r1), with caps where the radius is not 0.
    void Lathe(float y0, float r0, float y1, float r1, int segments) {
        // How far the normal leans up for one unit outwards. A cone from radius 0.5 to 0 over
        // height 1 gives 0.5, a cylinder 0. y0 and y1 must differ, or this divides by zero.
        const float slope = (r0 - r1) / (y1 - y0);
        for (int i = 0; i < segments; ++i) {
            const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
            const Vector3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
            // The wall takes its normals from the angle, so neighbouring segments agree along
            // their common edge and the side shades as round. The caps go through Triangle and
            // stay flat.
            const Vector3 n0 = d0 + Vector3(0, slope, 0), n1 = d1 + Vector3(0, slope, 0);
            const uint16_t a = Add(d0 * r0 + Vector3(0, y0, 0), n0), b = Add(d1 * r0 + Vector3(0, y0, 0), n1);
            const uint16_t c = Add(d1 * r1 + Vector3(0, y1, 0), n1), d = Add(d0 * r1 + Vector3(0, y1, 0), n0);
            Tri(a, b, c);
            Tri(a, c, d);
            if (r1 > 0) Triangle({0, y1, 0}, d1 * r1 + Vector3(0, y1, 0), d0 * r1 + Vector3(0, y1, 0));
            if (r0 > 0) Triangle({0, y0, 0}, d0 * r0 + Vector3(0, y0, 0), d1 * r0 + Vector3(0, y0, 0));
        }
    }
    // Ellipsoid band of a sphere of radius r centred at (0, cy, 0), y squashed by `sy`, latitudes lat0..lat1.
    void SphereBand(float r, float cy, float sy, float lat0, float lat1, int rings, int segments) {
        // Vertices may already be there from an earlier helper, so the band's indices start from
        // this base.
        const auto base = static_cast<uint16_t>(data.vertices.size());
        for (int j = 0; j <= rings; ++j) {
            const float lat = lat0 + (lat1 - lat0) * static_cast<float>(j) / static_cast<float>(rings);
            // One column more than there are segments: the last lies on the first and closes the
            // band, so no index has to wrap round.
            for (int i = 0; i <= segments; ++i) {
                const float lon = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
                const Vector3 n(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
                // Squashing y by sy tilts the surface the other way, so the normal's y is divided
                // by sy, not multiplied. sy must not be 0.
                Add({n.x * r, cy + n.y * r * sy, n.z * r}, {n.x, n.y / sy, n.z});
            }
        }
        const auto row = static_cast<uint16_t>(segments + 1);
        for (int j = 0; j < rings; ++j)
            for (int i = 0; i < segments; ++i) {
                // Vertex i of ring j. At a pole the whole ring falls on one point, so one triangle
                // of each cell there has no area.
                const auto a = static_cast<uint16_t>(base + j * row + i);
                Tri(a, static_cast<uint16_t>(a + row), static_cast<uint16_t>(a + row + 1));
                Tri(a, static_cast<uint16_t>(a + row + 1), static_cast<uint16_t>(a + 1));
            }
    }
    // A flat outline (points in the xz plane, counter-clockwise seen from above) raised from y0 to y1.
    void Prism(const std::vector<std::pair<float, float>>& outline, float y0, float y1) {
        const size_t n = outline.size();
        for (size_t i = 0; i < n; ++i) {
            const auto [ax, az] = outline[i];
            const auto [bx, bz] = outline[(i + 1) % n];
            Quad({ax, y0, az}, {bx, y0, bz}, {bx, y1, bz}, {ax, y1, az});
        }
        // A fan from outline[0] closes each end, so the whole outline must be visible from that
        // point. The arrow is not convex, yet it works because its list begins at the tip. An
        // outline of n points takes n - 2 triangles an end.
        for (size_t i = 1; i + 1 < n; ++i) {
            Triangle({outline[0].first, y1, outline[0].second}, {outline[i].first, y1, outline[i].second},
                     {outline[i + 1].first, y1, outline[i + 1].second});
            Triangle({outline[0].first, y0, outline[0].second},
                     {outline[i + 1].first, y0, outline[i + 1].second},
                     {outline[i].first, y0, outline[i].second});
        }
    }
};

Part P(Shape s, Vector3 c, Vector3 size, float shade = 1, Vector3 euler = {}) {
    Part p;
    p.shape = s;
    p.centre = c;
    p.size = size;
    p.shade = shade;
    p.euler = euler;
    return p;
}

// Like P, but the part keeps its own colour and surface instead of taking the material's.
// ownColour has to be set with them, since it is what makes them count.
Part Own(Shape s, Vector3 c, Vector3 size, Color colour, Surface surface = Surface::Plain,
         Vector3 euler = {}) {
    Part p = P(s, c, size, 1, euler);
    p.ownColour = true;
    p.colour = colour;
    p.surface = surface;
    return p;
}

const Color kTyre{0.08f, 0.08f, 0.09f, 1};
const Color kSteel{0.35f, 0.36f, 0.38f, 1};
const Color kChrome{0.75f, 0.77f, 0.8f, 1};

// One wheel object's wheel (its axle along x): tyre, rims and a spoke across each rim, so its
// turning shows.
Model WheelModel() {
    Model m;
    m.referenceSize = {0.4f, 1, 1};
    // The cylinder stands along y, and 90 degrees about z lays it along x. The size is given
    // before that turn: the 0.4 in y becomes the width in x, which matches referenceSize.
    m.parts.push_back(Own(Shape::Cylinder, {}, {1, 0.4f, 1}, kTyre, Surface::Plain, {0, 0, 90}));
    // Each inner part is a little wider than the one around it (0.4, 0.42, 0.44), so rim and
    // spokes stand 0.01 proud on either side and do not share a plane with what they lie on.
    m.parts.push_back(Own(Shape::Cylinder, {}, {0.62f, 0.42f, 0.62f}, kChrome, Surface::Metal, {0, 0, 90}));
    m.parts.push_back(Own(Shape::Box, {}, {0.44f, 0.1f, 0.58f}, kSteel, Surface::Metal));
    m.parts.push_back(Own(Shape::Box, {}, {0.44f, 0.58f, 0.1f}, kSteel, Surface::Metal));
    return m;
}

// The part is as large as the reference size, so the shape fills the model's box exactly.
Model Single(Shape s, Vector3 size = Vector3::one()) {
    Model m;
    m.referenceSize = size;
    m.parts.push_back(P(s, {}, size));
    return m;
}

// A model's place in this list is its index. The box must stay first, because ModelAt falls back
// to entry 0.
std::vector<std::pair<std::string, Model>> MakeModels() {
    return {{"box", Single(Shape::Box)},         {"cylinder", Single(Shape::Cylinder)},
            {"cone", Single(Shape::Cone)},       {"sphere", Single(Shape::Sphere)},
            {"wedge", Single(Shape::Wedge)},     {"arrow", Single(Shape::Arrow)},
            {"ring", Single(Shape::Ring)},       {"plane", Single(Shape::Plane)},
            {"capsule", Single(Shape::Capsule)}, {"quad", Single(Shape::Quad)},
            {"terrain", Single(Shape::Terrain)}, {"wheel", WheelModel()}};
}

const std::vector<std::pair<std::string, Model>>& Models() {
    // Built once, at the first call, and never changed afterwards, so references handed out by
    // ModelAt stay good.
    static const auto models = MakeModels();
    return models;
}

}  // namespace

MeshData BuildShape(Shape shape) {
    Builder b;
    switch (shape) {
        case Shape::Box:
        // Count is no shape of its own; it gets the box, so the switch yields geometry for it too.
        case Shape::Count:
            b.Box();
            break;
        case Shape::Cylinder:
            b.Lathe(-0.5f, 0.5f, 0.5f, 0.5f, 20);
            break;
        case Shape::Cone:
            b.Lathe(-0.5f, 0.5f, 0.5f, 0.0f, 20);
            break;
        case Shape::Sphere:
            // The full sphere runs from pole to pole: 13 rings of 19 vertices, 247 in all.
            b.SphereBand(0.5f, 0, 1, -kPi / 2, kPi / 2, 12, 18);
            break;
        case Shape::Capsule:
            // Each dome is squashed to half height: 0.25 + 0.5 * 0.5 = 0.5 reaches the top of the
            // unit cube. Domes and tube all use 18 segments so that their rims meet, and the
            // tube's caps end up hidden inside.
            b.SphereBand(0.5f, 0.25f, 0.5f, 0, kPi / 2, 5, 18);
            b.Lathe(-0.25f, 0.5f, 0.25f, 0.5f, 18);
            b.SphereBand(0.5f, -0.25f, 0.5f, -kPi / 2, 0, 5, 18);
            break;
        case Shape::Wedge:
            // A ramp rising towards +z.
            b.Quad({-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f});
            b.Quad({0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f});
            // The slope. Its edges (0, 1, 1) and (1, 1, 1) cross to (0, 1, -1), so it faces up and
            // towards the low end.
            b.Quad({-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, -0.5f});
            b.Triangle({0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f});
            b.Triangle({-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f});
            break;
        case Shape::Arrow:
            // Points along +z: a head over the front half, a shaft behind it.
            b.Prism({{0, 0.5f}, {-0.5f, 0}, {-0.2f, 0}, {-0.2f, -0.5f}, {0.2f, -0.5f}, {0.2f, 0}, {0.5f, 0}},
                    -0.5f, 0.5f);
            break;
        case Shape::Ring: {
            // A hoop standing across z, its hole along z.
            const int major = 28, minor = 8;
            // R + r = 0.5 brings the hoop to the edge of the unit cube. Along z the tube is
            // stretched to 0.5 either way instead of r, so the size in z sets its depth.
            const float R = 0.4f, r = 0.1f;
            for (int i = 0; i <= major; ++i) {
                const float a = 2 * kPi * static_cast<float>(i) / major;
                for (int j = 0; j <= minor; ++j) {
                    const float c = 2 * kPi * static_cast<float>(j) / minor;
                    const Vector3 centre(R * std::cos(a), R * std::sin(a), 0);
                    const Vector3 n(std::cos(a) * std::cos(c), std::sin(a) * std::cos(c), std::sin(c) * 2.5f);
                    b.Add(centre + Vector3(std::cos(a) * std::cos(c) * r, std::sin(a) * std::cos(c) * r,
                                           std::sin(c) * 0.5f),
                          n);
                }
            }
            for (int i = 0; i < major; ++i)
                for (int j = 0; j < minor; ++j) {
                    // Both circles store their first point again at the end, so a row is minor + 1
                    // vertices long and the indices need no wrapping.
                    const auto a = static_cast<uint16_t>(i * (minor + 1) + j);
                    const auto c = static_cast<uint16_t>(a + minor + 1);
                    b.Tri(a, c, static_cast<uint16_t>(c + 1));
                    b.Tri(a, static_cast<uint16_t>(c + 1), static_cast<uint16_t>(a + 1));
                }
            break;
        }
        case Shape::Plane:
            // One face looking up, with no underside of its own.
            b.Quad({-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f});
            break;
        case Shape::Quad:
            b.Quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0});
            break;
        case Shape::Terrain: {
            // Rows run along z and x counts within a row, so vertex (i, j) is number j * (n + 1) +
            // i. Whoever sets the heights must use the same order.
            const int n = kTerrainCells;
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i)
                    b.Add({static_cast<float>(i) / n - 0.5f, 0, static_cast<float>(j) / n - 0.5f}, {0, 1, 0});
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const auto a = static_cast<uint16_t>(j * (n + 1) + i);
                    const auto c = static_cast<uint16_t>(a + n + 1);
                    b.Tri(a, c, static_cast<uint16_t>(c + 1));
                    b.Tri(a, static_cast<uint16_t>(c + 1), static_cast<uint16_t>(a + 1));
                }
            break;
        }
    }
    // A member of a local is not moved by a plain return, so without std::move both vectors would
    // be copied.
    return std::move(b.data);
}

namespace {
// The order must follow the Surface enum, since a name's position is cast straight to its value
// and back.
constexpr std::array<std::string_view, kSurfaceCount> kSurfaceNames = {
    "plain", "asphalt", "grass", "gravel", "water", "wood", "metal", "stripes", "checker", "glass", "glow"};
}  // namespace

// The match is exact, capitals included. When it fails, out keeps the value it had.
bool SurfaceNamed(std::string_view name, Surface& out) {
    for (size_t i = 0; i < kSurfaceNames.size(); ++i)
        if (kSurfaceNames[i] == name) {
            out = static_cast<Surface>(i);
            return true;
        }
    return false;
}

std::string_view SurfaceName(Surface surface) {
    const auto i = static_cast<size_t>(surface);
    // A value outside the enum, say from a bad cast, gives an empty view instead of reading past
    // the table.
    return i < kSurfaceNames.size() ? kSurfaceNames[i] : std::string_view();
}

int ModelIndex(std::string_view meshName) {
    const auto& models = Models();
    for (size_t i = 0; i < models.size(); ++i)
        if (models[i].first == meshName) return static_cast<int>(i);
    return -1;
}

// Takes the -1 of ModelIndex as well, so the two can be chained for an unknown name and still give
// something to draw.
const Model& ModelAt(int index) {
    const auto& models = Models();
    return models[index >= 0 && static_cast<size_t>(index) < models.size() ? static_cast<size_t>(index) : 0]
        .second;
}

std::vector<std::string> ModelNames() {
    std::vector<std::string> out;
    for (const auto& [name, model] : Models())
        out.push_back(name);
    return out;
}

MeshData BuildTerrain(const Vector3& size, int samples, const std::vector<float>& heights,
                      const Vector3& centre) {
    MeshData data;
    const int n = std::max(samples, 2);
    // 256 x 256 vertices make 65536, whose highest index is 65535.
    const int m = std::min(n, 256);  // drawn samples a side, so indices fit 16 bits
    // Spreads the drawn columns over the field's samples and takes the nearest. With n = 513 and m
    // = 256, k = 1 gives 512 / 255 = 2.008, so sample 2, and k = 255 gives 512: both borders are
    // kept.
    auto column = [&](int k) {
        return static_cast<int>(std::lround(static_cast<float>(k) * (n - 1) / (m - 1)));
    };
    auto height = [&](int ix, int iz) {
        // Multiplied as size_t so that a large field does not overflow int. A short or empty
        // heights list simply reads as flat ground.
        const size_t i = static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix);
        return i < heights.size() ? heights[i] : 0.0f;
    };
    const float stepX = size.x / static_cast<float>(m - 1), stepZ = size.z / static_cast<float>(m - 1);
    auto at = [&](int kx, int kz) {
        return Vector3(-size.x * 0.5f + stepX * static_cast<float>(kx), height(column(kx), column(kz)),
                       -size.z * 0.5f + stepZ * static_cast<float>(kz));
    };
    data.vertices.reserve(static_cast<size_t>(m) * static_cast<size_t>(m));
    for (int kz = 0; kz < m; ++kz)
        for (int kx = 0; kx < m; ++kx) {
            // Normal from the neighbours on either side.
            const Vector3 dx = at(std::min(kx + 1, m - 1), kz) - at(std::max(kx - 1, 0), kz);
            const Vector3 dz = at(kx, std::min(kz + 1, m - 1)) - at(kx, std::max(kz - 1, 0));
            Vector3 normal = Vector3::Cross(dz, dx).normalized();
            // With positive sizes the product already points up; a negative size on one axis would
            // turn it over.
            if (normal.y < 0) normal = normal * -1.0f;
            // The centre is added last: it cancels out of the differences above and so has no part
            // in the normal.
            const Vector3 p = at(kx, kz) + centre;
            data.vertices.push_back({p.x, p.y, p.z, normal.x, normal.y, normal.z});
        }
    for (int kz = 0; kz + 1 < m; ++kz)
        for (int kx = 0; kx + 1 < m; ++kx) {
            const auto i00 = static_cast<uint32_t>(kz * m + kx), i10 = i00 + 1;
            const auto i01 = i00 + static_cast<uint32_t>(m), i11 = i01 + 1;
            data.indices.insert(data.indices.end(), {i00, i10, i11, i00, i11, i01});
        }
    return data;
}

}  // namespace render
