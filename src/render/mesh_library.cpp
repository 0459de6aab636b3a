/*
 * Builds unit-sized triangle meshes for basic shapes and assembles those shapes, as sized, turned
 * and coloured parts, into named models. The two halves meet only in the Shape value: BuildShape
 * turns one into vertices and indices through Builder, while a Model merely holds parts that refer
 * to a Shape. The model table is made on the first ModelFor call and only read afterwards. Models
 * have y up and vehicles face +z, with the origin in the middle of referenceSize, so wheels reach
 * down to about -referenceSize.y / 2. SurfaceFor stands apart from this and picks a surface by
 * words in a name.
 */
#include "render/mesh_library.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace render {

namespace {

using eng::Color;
using eng::Vector3;

constexpr float kPi = std::numbers::pi_v<float>;

// Collects one mesh. The helpers append to data, so several calls can be joined into one body, as
// the capsule does. Indices are 16 bits wide, so one Builder can address 65536 vertices at most;
// beyond that the index Add returns would wrap round to 0.
class Builder {
  public:
    MeshData data;
    uint16_t Add(const Vector3& p, const Vector3& n) {
        // Callers may pass a normal of any length, such as a raw cross product or Lathe's tilted
        // direction.
        const Vector3 u = n.normalized();
        data.vertices.push_back({p.x, p.y, p.z, u.x, u.y, u.z});
        return static_cast<uint16_t>(data.vertices.size() - 1);
    }
    void Tri(uint16_t a, uint16_t b, uint16_t c) { data.indices.insert(data.indices.end(), {a, b, c}); }
    // A flat quad, corners in order.
    void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
        // The corner order decides which way the face looks, and the first three corners alone set
        // the normal, so the fourth must lie in their plane. The four vertices are not shared with
        // neighbouring faces, which keeps the edges between them sharp.
        Vector3 n = Vector3::Cross(b - a, c - a);
        const uint16_t i = Add(a, n), j = Add(b, n), k = Add(c, n), l = Add(d, n);
        Tri(i, j, k);
        Tri(i, k, l);
    }
    void Triangle(const Vector3& a, const Vector3& b, const Vector3& c) {
        Vector3 n = Vector3::Cross(b - a, c - a);
        // The three Add calls may run in any order, but each returns the index of its own vertex,
        // so the winding stays a, b, c.
        Tri(Add(a, n), Add(b, n), Add(c, n));
    }
    // Each face is listed counter-clockwise as seen from outside, so the cross product in Quad
    // points outwards. Six quads give 24 vertices and 36 indices.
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
        // The upward lean of the side normal. For the cone, 0.5 / 1 = 0.5 gives the direction (1,
        // 0.5), at right angles to the side running (-0.5, 1). A cylinder gets 0. y0 and y1 must
        // differ, since their distance is the divisor.
        const float slope = (r0 - r1) / (y1 - y0);
        for (int i = 0; i < segments; ++i) {
            const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
            const Vector3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
            // The normals follow the two edge directions and not the flat facet, so neighbouring
            // segments agree at their common edge and the side is shaded as round.
            const Vector3 n0 = d0 + Vector3(0, slope, 0), n1 = d1 + Vector3(0, slope, 0);
            const uint16_t a = Add(d0 * r0 + Vector3(0, y0, 0), n0), b = Add(d1 * r0 + Vector3(0, y0, 0), n1);
            const uint16_t c = Add(d1 * r1 + Vector3(0, y1, 0), n1), d = Add(d0 * r1 + Vector3(0, y1, 0), n0);
            Tri(a, b, c);
            Tri(a, c, d);
            // Caps use fresh vertices with straight up or down normals, since sharing the side's
            // vertices would round off the rim. At the cone's tip the radius is 0 and the cap
            // would have no area. A full cylinder segment takes 4 + 3 + 3 = 10 vertices, 200 for
            // 20 segments.
            if (r1 > 0) Triangle({0, y1, 0}, d1 * r1 + Vector3(0, y1, 0), d0 * r1 + Vector3(0, y1, 0));
            if (r0 > 0) Triangle({0, y0, 0}, d0 * r0 + Vector3(0, y0, 0), d1 * r0 + Vector3(0, y0, 0));
        }
    }
    // Ellipsoid band of a sphere of radius r centred at (0, cy, 0), y squashed by `sy`, latitudes lat0..lat1.
    void SphereBand(float r, float cy, float sy, float lat0, float lat1, int rings, int segments) {
        // Remembers where this band starts, because the builder may already hold other pieces;
        // without it the capsule's second dome would index into the first.
        const auto base = static_cast<uint16_t>(data.vertices.size());
        for (int j = 0; j <= rings; ++j) {
            const float lat = lat0 + (lat1 - lat0) * static_cast<float>(j) / static_cast<float>(rings);
            // Runs to segments inclusive, so the first meridian is stored twice and the index sums
            // below need no wrap-around. The full sphere has 13 * 19 = 247 vertices.
            for (int i = 0; i <= segments; ++i) {
                const float lon = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
                const Vector3 n(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
                // Squashing y by sy divides the normal's y by it. With sy = 0.5 the normals lean
                // twice as much towards the poles, as a flatter dome requires; sy must not be 0.
                Add({n.x * r, cy + n.y * r * sy, n.z * r}, {n.x, n.y / sy, n.z});
            }
        }
        const auto row = static_cast<uint16_t>(segments + 1);
        for (int j = 0; j < rings; ++j)
            for (int i = 0; i < segments; ++i) {
                // Lower corner of the cell: a + 1 is the next one round, and a + row the one above
                // it.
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
            // The modulo joins the last point back to the first, closing the wall.
            const auto [bx, bz] = outline[(i + 1) % n];
            Quad({ax, y0, az}, {bx, y0, bz}, {bx, y1, bz}, {ax, y1, az});
        }
        // Both caps are fans from outline[0], so straight lines from that point to the others must
        // stay inside the outline. The arrow is not convex but lists its tip first, which meets
        // this. Its 7 points give 5 triangles per cap. The lower cap swaps two corners to face the
        // other way.
        for (size_t i = 1; i + 1 < n; ++i) {
            Triangle({outline[0].first, y1, outline[0].second}, {outline[i].first, y1, outline[i].second},
                     {outline[i + 1].first, y1, outline[i + 1].second});
            Triangle({outline[0].first, y0, outline[0].second},
                     {outline[i + 1].first, y0, outline[i + 1].second},
                     {outline[i].first, y0, outline[i].second});
        }
    }
};

// A part that leaves ownColour, colour and surface at the defaults of Part. Angles in euler are in
// degrees.
Part P(Shape s, Vector3 c, Vector3 size, float shade = 1, Vector3 euler = {}) {
    Part p;
    p.shape = s;
    p.centre = c;
    p.size = size;
    p.shade = shade;
    p.euler = euler;
    return p;
}

// Like P with shade 1, but ownColour is set, so the part carries the colour and surface given
// here.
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
const Color kGlass{0.12f, 0.18f, 0.26f, 1};
const Color kLamp{1.0f, 0.95f, 0.75f, 1};
const Color kTail{0.9f, 0.1f, 0.08f, 1};

// A wheel of that diameter and width centred there, its axle across the model.
Part Wheel(float x, float y, float z, float diameter, float width) {
    // A cylinder stands along y, so its thickness goes into size.y and the turn of 90 about z lays
    // it along x.
    return Own(Shape::Cylinder, {x, y, z}, {diameter, width, diameter}, kTyre, Surface::Plain, {0, 0, 90});
}

void Axle(Model& m, float z, float y, float halfTrack, float diameter, float width) {
    m.parts.push_back(Wheel(-halfTrack, y, z, diameter, width));
    m.parts.push_back(Wheel(halfTrack, y, z, diameter, width));
    // The hub disc is centred on the wheel's outer face and 0.04 thick, so half of it shows. On
    // the truck that face is at 1.08 + 0.21 = 1.29 and the disc spans 1.27 to 1.31.
    m.parts.push_back(Own(Shape::Cylinder, {-halfTrack - width * 0.5f, y, z},
                          {diameter * 0.5f, 0.04f, diameter * 0.5f}, kChrome, Surface::Metal, {0, 0, 90}));
    m.parts.push_back(Own(Shape::Cylinder, {halfTrack + width * 0.5f, y, z},
                          {diameter * 0.5f, 0.04f, diameter * 0.5f}, kChrome, Surface::Metal, {0, 0, 90}));
}

Model Truck() {
    Model m;
    // The measures below are laid out in this box: wheels of diameter 1.1 centred at y = -0.95
    // touch -1.5, half of the height of 3. Changing it means moving the parts with it.
    m.referenceSize = {2.6f, 3, 6};
    // Chassis, cab with windscreen and lamps, the load box behind it.
    m.parts.push_back(Own(Shape::Box, {0, -0.85f, 0}, {2.1f, 0.35f, 5.8f}, kSteel, Surface::Metal));
    m.parts.push_back(P(Shape::Box, {0, 0.05f, 1.75f}, {2.5f, 1.9f, 2.3f}));
    m.parts.push_back(P(Shape::Box, {0, 1.12f, 1.55f}, {2.3f, 0.3f, 1.8f}, 0.85f));
    // The cab's front is at z = 1.75 + 1.15 = 2.9, and the pane spans 2.87 to 2.93. Were its face
    // level with the cab's, the two would compete for the same depth.
    m.parts.push_back(Own(Shape::Box, {0, 0.45f, 2.9f}, {2.2f, 0.85f, 0.06f}, kGlass, Surface::Glass));
    m.parts.push_back(Own(Shape::Box, {1.26f, 0.45f, 2.2f}, {0.04f, 0.7f, 1.0f}, kGlass, Surface::Glass));
    m.parts.push_back(Own(Shape::Box, {-1.26f, 0.45f, 2.2f}, {0.04f, 0.7f, 1.0f}, kGlass, Surface::Glass));
    m.parts.push_back(Own(Shape::Box, {0, -0.7f, 2.95f}, {2.5f, 0.35f, 0.12f}, kChrome, Surface::Metal));
    m.parts.push_back(Own(Shape::Box, {0, -0.3f, 2.92f}, {1.4f, 0.45f, 0.05f}, kSteel, Surface::Stripes));
    // One Part goes in twice, with only centre.x mirrored in between, so both lamps stay alike;
    // the tail lights do the same.
    Part lamp = Own(Shape::Box, {0.95f, -0.3f, 2.93f}, {0.4f, 0.22f, 0.06f}, kLamp);
    lamp.emissive = true;
    m.parts.push_back(lamp);
    lamp.centre.x = -0.95f;
    m.parts.push_back(lamp);
    Part tail = Own(Shape::Box, {1.0f, -0.45f, -2.98f}, {0.25f, 0.2f, 0.05f}, kTail);
    tail.emissive = true;
    m.parts.push_back(tail);
    tail.centre.x = -1.0f;
    m.parts.push_back(tail);
    m.parts.push_back(P(Shape::Box, {0, -0.2f, -1.2f}, {2.35f, 1.0f, 3.5f}, 0.7f));
    m.parts.push_back(
        Own(Shape::Cylinder, {1.05f, 0.55f, 0.55f}, {0.16f, 1.6f, 0.16f}, kChrome, Surface::Metal));
    Axle(m, 1.9f, -0.95f, 1.08f, 1.1f, 0.42f);
    Axle(m, -1.2f, -0.95f, 1.08f, 1.1f, 0.42f);
    Axle(m, -2.3f, -0.95f, 1.08f, 1.1f, 0.42f);
    return m;
}

Model Tractor() {
    Model m;
    m.referenceSize = {2, 2, 3};
    m.parts.push_back(P(Shape::Box, {0, -0.15f, 0.45f}, {1.2f, 0.8f, 2.0f}));
    m.parts.push_back(P(Shape::Box, {0, 0.45f, -0.45f}, {1.5f, 1.1f, 1.1f}, 0.9f));
    m.parts.push_back(Own(Shape::Box, {0, 0.55f, 0.12f}, {1.3f, 0.7f, 0.04f}, kGlass, Surface::Glass));
    m.parts.push_back(
        Own(Shape::Cylinder, {0.3f, 0.55f, 1.1f}, {0.12f, 0.9f, 0.12f}, kSteel, Surface::Metal));
    // Big rear and small front wheels must touch the same ground: -0.35 - 0.65 and -0.6 - 0.4 both
    // give -1.0, half of the height of 2.
    m.parts.push_back(Wheel(-0.8f, -0.35f, -0.7f, 1.3f, 0.4f));
    m.parts.push_back(Wheel(0.8f, -0.35f, -0.7f, 1.3f, 0.4f));
    m.parts.push_back(Wheel(-0.7f, -0.6f, 1.0f, 0.8f, 0.3f));
    m.parts.push_back(Wheel(0.7f, -0.6f, 1.0f, 0.8f, 0.3f));
    return m;
}

// Trailers: a deck on two rear axles; `body` puts what the trailer carries on it.
Model TrailerBase(float length) {
    Model m;
    // Wheels of diameter 1 at y = -0.9 touch -1.4, half of 2.8. The axles are measured from the
    // rear end, so a longer trailer keeps them at the back: for length 9 they are at z = -3.3 and
    // -2.1.
    m.referenceSize = {2.6f, 2.8f, length};
    m.parts.push_back(Own(Shape::Box, {0, -0.75f, 0}, {2.4f, 0.3f, length}, kSteel, Surface::Metal));
    Axle(m, -length * 0.5f + 1.2f, -0.9f, 1.0f, 1.0f, 0.45f);
    Axle(m, -length * 0.5f + 2.4f, -0.9f, 1.0f, 1.0f, 0.45f);
    Part tail = Own(Shape::Box, {1.1f, -0.6f, -length * 0.5f - 0.02f}, {0.25f, 0.2f, 0.05f}, kTail);
    tail.emissive = true;
    m.parts.push_back(tail);
    tail.centre.x = -1.1f;
    m.parts.push_back(tail);
    return m;
}

Model BoxTrailer(float length, Surface surface) {
    Model m = TrailerBase(length);
    // The body's underside, 0.35 - 0.95 = -0.6, is exactly the top of the deck at -0.75 + 0.15,
    // and 0.1 of deck shows at each end.
    Part body = P(Shape::Box, {0, 0.35f, 0}, {2.6f, 1.9f, length - 0.2f});
    body.surface = surface;
    m.parts.push_back(body);
    return m;
}

Model Flatbed() {
    Model m = TrailerBase(9);
    m.parts.push_back(P(Shape::Box, {0, -0.5f, 0}, {2.6f, 0.2f, 9}));
    return m;
}

Model Tanker() {
    Model m = TrailerBase(9);
    // Turned by 90 about x, the capsule's y runs along the trailer: 8.6 is its length and 2.1 its
    // height. Its lowest point, -0.7, sinks 0.1 into the deck.
    m.parts.push_back(P(Shape::Capsule, {0, 0.35f, 0}, {2.3f, 8.6f, 2.1f}, 1, {90, 0, 0}));
    return m;
}

Model Lowboy() {
    Model m = TrailerBase(11);
    m.parts.push_back(P(Shape::Box, {0, -0.6f, -0.5f}, {2.6f, 0.25f, 8}));
    // The wedge climbs towards the front and starts at z = 3.2, a little inside the bed, which
    // ends at 3.5, so no gap opens between them.
    m.parts.push_back(P(Shape::Wedge, {0, -0.1f, 4.3f}, {2.6f, 1.0f, 2.2f}, 0.8f));
    return m;
}

Model LogStack(Vector3 size, int across, int rows) {
    Model m;
    m.referenceSize = size;
    // Logs as thick as fit both across and up the stack.
    const float pitch = size.x / static_cast<float>(across);
    // Rows nest 0.85 of a diameter apart, so a stack is d * (1 + 0.85 * (rows - 1)) high. For the
    // "logs" model the pitch is 2.2 / 4 = 0.55, but the height allows only 1.2 / 2.7 = 0.44, which
    // wins. across must be at least 1.
    const float d = std::min(pitch, size.y / (1.0f + 0.85f * static_cast<float>(rows - 1)));
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < across - (r % 2); ++i) {
            // Odd rows hold one log fewer and shift by half a pitch to lie in the hollows. Four
            // across and three rows give 4 + 3 + 4 = 11 logs.
            const float x =
                -size.x * 0.5f + pitch * (static_cast<float>(i) + 0.5f + 0.5f * static_cast<float>(r % 2));
            const float y = -size.y * 0.5f + d * 0.5f + static_cast<float>(r) * d * 0.85f;
            // Drawn at 0.95 of the diameter to leave a thin gap, with three shades in turn to tell
            // neighbours apart.
            m.parts.push_back(P(Shape::Cylinder, {x, y, 0}, {d * 0.95f, size.z, d * 0.95f},
                                1 - 0.08f * static_cast<float>(i % 3), {90, 0, 0}));
        }
    return m;
}

Model Logger() {
    Model m = TrailerBase(9);
    m.parts.push_back(P(Shape::Box, {0, -0.5f, 0}, {2.6f, 0.2f, 9}, 0.8f));
    // Six posts from y = -0.4, the top of the deck, up to 1.0. No load is included; "logs" is a
    // model of its own.
    for (float z : {-3.5f, 0.0f, 3.5f})
        for (float x : {-1.2f, 1.2f})
            m.parts.push_back(Own(Shape::Box, {x, 0.3f, z}, {0.15f, 1.4f, 0.15f}, kSteel, Surface::Metal));
    return m;
}

// One shape that fills its reference box, since the same size serves both.
Model Single(Shape s, Vector3 size = Vector3::one()) {
    Model m;
    m.referenceSize = size;
    m.parts.push_back(P(s, {}, size));
    return m;
}

// The transparent comparator std::less<> lets ModelFor look up a string_view without building a
// std::string.
std::map<std::string, Model, std::less<>> MakeModels() {
    std::map<std::string, Model, std::less<>> all;
    all["box"] = Single(Shape::Box);
    all["cube"] = Single(Shape::Box);
    all["cylinder"] = Single(Shape::Cylinder);
    all["cone"] = Single(Shape::Cone);
    all["sphere"] = Single(Shape::Sphere);
    all["wedge"] = Single(Shape::Wedge);
    all["arrow"] = Single(Shape::Arrow);
    all["ring"] = Single(Shape::Ring);
    all["plane"] = Single(Shape::Plane);
    all["capsule"] = Single(Shape::Capsule);
    all["quad"] = Single(Shape::Quad);
    all["terrain"] = Single(Shape::Terrain);
    // Without this entry "burst" would fall back to the box. The next two are boxes and would look
    // the same through the fallback.
    all["burst"] = Single(Shape::Sphere);
    all["pad"] = Single(Shape::Box);
    all["platform"] = Single(Shape::Box);
    all["truck"] = Truck();
    all["tractor"] = Tractor();
    all["trailer"] = BoxTrailer(9, Surface::Metal);
    all["container"] = BoxTrailer(10, Surface::Stripes);
    all["flatbed"] = Flatbed();
    all["tanker"] = Tanker();
    all["lowboy"] = Lowboy();
    all["logger"] = Logger();
    all["logs"] = LogStack({2.2f, 1.2f, 4}, 4, 3);
    {
        Model rock;
        rock.referenceSize = {3, 2, 3};
        rock.parts.push_back(P(Shape::Sphere, {0, -0.1f, 0}, {3, 1.9f, 2.8f}));
        rock.parts.push_back(P(Shape::Sphere, {0.5f, 0.3f, 0.4f}, {1.4f, 1.0f, 1.3f}, 0.9f, {0, 30, 0}));
        rock.parts.push_back(P(Shape::Sphere, {-0.6f, -0.4f, -0.4f}, {1.2f, 0.9f, 1.4f}, 1.1f, {0, 60, 0}));
        all["rock"] = rock;
    }
    {
        Model tower;
        tower.referenceSize = {1, 10, 1};
        tower.parts.push_back(P(Shape::Cylinder, {0, 0, 0}, {1, 10, 1}));
        // Laid along z by the turn about x, this capsule is 1.2 long and sticks out 0.1 on both
        // sides of the tower, whose radius is 0.5.
        tower.parts.push_back(P(Shape::Capsule, {0, 4.5f, 0}, {0.9f, 1.2f, 0.9f}, 0.95f, {90, 0, 0}));
        all["tower"] = tower;
    }
    {
        Model blades;
        blades.referenceSize = {8, 8, 0.3f};
        for (float a : {0.0f, 120.0f, 240.0f}) {
            // Each blade is centred 2 out along the direction its own turn about z gives to +y, so
            // its 4 units run from the hub to the edge of the 8-wide reference. For 120 degrees
            // the centre is (-1.73, -1.0). The position takes radians, while euler keeps degrees.
            const float r = a * kPi / 180;
            blades.parts.push_back(P(Shape::Box, {-std::sin(r) * 2.0f, std::cos(r) * 2.0f, 0},
                                     {0.45f, 4.0f, 0.12f}, 1, {0, 0, a}));
        }
        blades.parts.push_back(P(Shape::Sphere, {}, {0.7f, 0.7f, 0.5f}, 0.9f));
        all["blades"] = blades;
    }
    {
        Model crane;
        crane.referenceSize = {1, 8, 1};
        Part mast = P(Shape::Box, {0, 0, 0}, {1, 8, 1});
        mast.surface = Surface::Stripes;
        crane.parts.push_back(mast);
        // Bands of steel up the mast; the crane's reach is the scene's business, not the mast's.
        for (float y : {-2.5f, 0.0f, 2.5f})
            crane.parts.push_back(Own(Shape::Box, {0, y, 0}, {1.1f, 0.12f, 1.1f}, kSteel, Surface::Metal));
        crane.parts.push_back(P(Shape::Box, {0, 3.7f, 0}, {1.1f, 0.6f, 1.1f}, 0.8f));
        all["crane"] = crane;
    }
    {
        Model loader;
        loader.referenceSize = {3, 3, 5};
        loader.parts.push_back(P(Shape::Box, {0, -0.6f, 0}, {2.6f, 1.4f, 4.2f}));
        loader.parts.push_back(P(Shape::Box, {0, 0.6f, -0.8f}, {1.8f, 1.2f, 1.6f}, 0.85f));
        loader.parts.push_back(
            Own(Shape::Box, {0, 0.7f, 0.02f}, {1.6f, 0.7f, 0.04f}, kGlass, Surface::Glass));
        loader.parts.push_back(P(Shape::Box, {0, 0.9f, 1.3f}, {0.35f, 0.35f, 2.2f}, 0.9f, {-25, 0, 0}));
        loader.parts.push_back(Wheel(-1.3f, -1.1f, 1.4f, 0.9f, 0.4f));
        loader.parts.push_back(Wheel(1.3f, -1.1f, 1.4f, 0.9f, 0.4f));
        loader.parts.push_back(Wheel(-1.3f, -1.1f, -1.4f, 0.9f, 0.4f));
        loader.parts.push_back(Wheel(1.3f, -1.1f, -1.4f, 0.9f, 0.4f));
        all["loader"] = loader;
    }
    {
        Model hammer;
        hammer.referenceSize = {2, 2, 2};
        // The head spans y = -1.0 to 0.2 and the handle 0 to 1.0, so they overlap by 0.2 and
        // together fill the height of 2.
        Part head = P(Shape::Box, {0, -0.4f, 0}, {2, 1.2f, 1.2f});
        head.surface = Surface::Stripes;
        hammer.parts.push_back(head);
        hammer.parts.push_back(
            Own(Shape::Cylinder, {0, 0.5f, 0}, {0.3f, 1.0f, 0.3f}, kSteel, Surface::Metal));
        all["hammer"] = hammer;
    }
    {
        Model flag;
        flag.referenceSize = {0.2f, 5, 2};
        flag.parts.push_back(Own(Shape::Cylinder, {0, 0, -0.9f}, {0.14f, 5, 0.14f}, kChrome, Surface::Metal));
        // The cloth starts at z = -0.85, inside the pole, which spans -0.97 to -0.83, so the two
        // stay joined.
        flag.parts.push_back(P(Shape::Box, {0, 1.85f, 0.05f}, {0.04f, 1.2f, 1.8f}));
        all["flag"] = flag;
    }
    {
        Model confetti;
        confetti.referenceSize = {6, 0.2f, 6};
        const Color palette[] = {{0.95f, 0.77f, 0.06f, 1},
                                 {0.9f, 0.2f, 0.3f, 1},
                                 {0.2f, 0.6f, 0.95f, 1},
                                 {0.3f, 0.85f, 0.4f, 1},
                                 {0.95f, 0.95f, 0.95f, 1}};
        // Each piece turns about 137.5 degrees on from the last, and the square root spreads the
        // pieces evenly by area. The radius runs from 0.40 for i = 0 to 2.77 for i = 23, which
        // keeps them within the 6-wide reference.
        for (int i = 0; i < 24; ++i) {
            // Scattered by a fixed rule, so every picture is the same.
            const float a = static_cast<float>(i) * 2.399963f,
                        r = 2.8f * std::sqrt((static_cast<float>(i) + 0.5f) / 24);
            confetti.parts.push_back(Own(Shape::Box, {r * std::cos(a), 0, r * std::sin(a)},
                                         {0.3f, 0.04f, 0.2f}, palette[i % 5], Surface::Plain,
                                         {static_cast<float>(i * 37 % 90), static_cast<float>(i * 53), 0}));
        }
        all["confetti"] = confetti;
    }
    return all;
}

}  // namespace

// Shapes stay within -0.5 to 0.5 on each axis, so a part's size is also its final extent before
// turning. Builder methods that take sizes rely on the values here for that. A new Shape needs a
// case, or it yields an empty mesh.
MeshData BuildShape(Shape shape) {
    Builder b;
    switch (shape) {
        case Shape::Box:
        // Count is handled with the box, so even that value gives a drawable mesh.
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
            b.SphereBand(0.5f, 0, 1, -kPi / 2, kPi / 2, 12, 18);
            break;
        case Shape::Capsule:
            // The dome rises 0.5 * 0.5 = 0.25 above y = 0.25 and so ends at 0.5. Undistorted half
            // spheres of radius 0.5 would leave no room for the tube.
            b.SphereBand(0.5f, 0.25f, 0.5f, 0, kPi / 2, 5, 18);
            // Uses the domes' radius and 18 segments so that the rims line up. Its flat caps are
            // built too but lie hidden inside the domes.
            b.Lathe(-0.25f, 0.5f, 0.25f, 0.5f, 18);
            b.SphereBand(0.5f, -0.25f, 0.5f, -kPi / 2, 0, 5, 18);
            break;
        case Shape::Wedge:
            // A ramp rising towards +z.
            b.Quad({-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f});
            b.Quad({0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f});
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
            // The tube's outer edge reaches R + r = 0.5. Along z the section is stretched to 0.5
            // as well, so the hoop fills the unit depth and a part's size.z sets how thick it
            // looks.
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
                    // Each step round the hoop stores minor + 1 = 9 vertices, the last repeating
                    // the first in position, so c = a + 9 is the same spot on the next section and
                    // no index has to wrap.
                    const auto a = static_cast<uint16_t>(i * (minor + 1) + j);
                    const auto c = static_cast<uint16_t>(a + minor + 1);
                    b.Tri(a, c, static_cast<uint16_t>(c + 1));
                    b.Tri(a, static_cast<uint16_t>(c + 1), static_cast<uint16_t>(a + 1));
                }
            break;
        }
        case Shape::Plane:
            b.Quad({-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f});
            break;
        case Shape::Quad:
            b.Quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0});
            break;
        case Shape::Terrain: {
            // The grid has (n + 1) * (n + 1) vertices, which must fit 16-bit indices, so
            // kTerrainCells can be 255 at most. The mesh itself is flat, with all normals pointing
            // up.
            const int n = kTerrainCells;
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i)
                    b.Add({static_cast<float>(i) / n - 0.5f, 0, static_cast<float>(j) / n - 0.5f}, {0, 1, 0});
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    // Rows run along x and are n + 1 vertices long, so c is the neighbour of a one
                    // step further in z.
                    const auto a = static_cast<uint16_t>(j * (n + 1) + i);
                    const auto c = static_cast<uint16_t>(a + n + 1);
                    b.Tri(a, c, static_cast<uint16_t>(c + 1));
                    b.Tri(a, static_cast<uint16_t>(c + 1), static_cast<uint16_t>(a + 1));
                }
            break;
        }
    }
    // data is a member of b, so returning it plainly would copy both vectors; the move hands them
    // over.
    return std::move(b.data);
}

Surface SurfaceFor(std::string_view material, std::string_view texture) {
    // A texture name replaces the material entirely: with a texture that matches no word, a
    // material of "steel" still ends as Plain.
    const std::string_view name = texture.empty() ? material : texture;
    auto has = [name](std::string_view word) { return name.find(word) != std::string_view::npos; };
    // The first match wins and case matters, so the order of these tests is part of the result.
    // "road_stripe" is Asphalt and "metal_crate" is Wood. Words match inside longer ones too:
    // "background" contains "ground" and becomes Grass.
    if (has("asphalt") || has("road")) return Surface::Asphalt;
    if (has("grass") || has("ground")) return Surface::Grass;
    if (has("gravel") || has("rock") || has("concrete")) return Surface::Gravel;
    if (has("water")) return Surface::Water;
    if (has("wood") || has("crate") || has("log")) return Surface::Wood;
    if (has("metal") || has("trailer") || has("lift") || has("barrel") || has("steel")) return Surface::Metal;
    if (has("stripe") || has("hazard") || has("crane")) return Surface::Stripes;
    if (has("finish") || has("checker")) return Surface::Checker;
    return Surface::Plain;
}

const Model& ModelFor(std::string_view meshName) {
    // Built once, on the first call, and never changed afterwards, so the references handed out
    // stay valid while the program runs.
    static const auto models = MakeModels();
    if (auto it = models.find(meshName); it != models.end()) return it->second;
    // Unknown names get the box, so callers always receive a model. This relies on MakeModels
    // keeping its "box" entry, because the result of find is used unchecked.
    return models.find("box")->second;
}

}  // namespace render
