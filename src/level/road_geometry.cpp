/*
 * Turns a road's centre line into drawable meshes, a collision surface and a row of cross-sections
 * that can be queried by distance. Build lengthens the line by the run-outs, measures it in the
 * ground plane, chooses where to cut it, and joins neighbouring cross-sections strip by strip. The
 * member queries read the sections and bridge spans that Build leaves behind, so they need its
 * result first. Distances in that result start at the beginning of the run-out, not at the first
 * given point.
 */
#include "level/road_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

using eng::Vector3;

namespace road {

namespace {

struct Offset {
    float u = 0, v = 0;  // right of the centre, up from the surface
};

constexpr int kSide = 10;           // points of one side's half of the cross-section
constexpr int kPoints = 2 * kSide;  // across the whole road
constexpr int kStrips = kPoints - 1;
constexpr int kCentreStrip = kSide - 1;

// The right half of the cross-section; the left half mirrors it. Both kinds have the same number
// of points, so a bridge's ends are where the edge turns into the parapet (the strips between the
// two cross-sections at one place close the parapet's end).
std::array<Offset, kSide> RightHalf(bool bridge, float half, float shoulder, float kerb) {
    const float lineIn = half - kEdgeLineInset - kEdgeLineWidth, lineOut = half - kEdgeLineInset;
    std::array<Offset, kSide> p{};
    p[0] = {kCentreLineHalf, 0};
    p[1] = {lineIn, 0};
    p[2] = {lineOut, 0};
    p[3] = {half, 0};
    if (bridge) {
        // Same place as the point before: a bridge has no kerb, and Build drops the zero-width
        // strip.
        p[4] = {half, 0};
        p[5] = {half + kDeckStrip, 0};
        p[6] = {half + kDeckStrip, kParapetHeight};
        p[7] = {half + kDeckStrip + kParapetWidth, kParapetHeight};
        p[8] = {half + kDeckStrip + kParapetWidth, -kDeckDepth};
        // Both halves end at the middle under the deck, which closes the underside.
        p[9] = {0, -kDeckDepth};
    } else if (kerb > 0) {
        p[4] = {half, kerb};
        // Three points in one place fold the two parapet strips to nothing beside an open road
        // while the point count stays equal.
        p[5] = p[6] = p[7] = {half + shoulder, kerb};
        p[8] = p[9] = {half + shoulder + 0.3f, -kSkirtDepth};
    } else {
        p[4] = {half, 0};
        p[5] = p[6] = p[7] = {half + shoulder, -0.03f};
        p[8] = p[9] = {half + shoulder + 0.4f, -kSkirtDepth};
    }
    return p;
}

// Strips of the right half, between point j and j + 1.
enum class Role { Road, Line, Kerb, Edge, Parapet, Skirt, Underside };
// On a bridge the Skirt strip is the parapet's outer face, from its top down to the deck's
// underside.
constexpr std::array<Role, kSide - 1> kRoles{Role::Road,    Role::Line,  Role::Road,
                                             Role::Kerb,    Role::Edge,  Role::Parapet,
                                             Role::Parapet, Role::Skirt, Role::Underside};

bool InDash(float s) {
    const float m = std::fmod(std::max(s, 0.0f), kDashPeriod);
    return m < kDashLength;
}

float Lerp(float a, float b, float u) {
    return a + (b - a) * u;
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float u) {
    return a + (b - a) * u;
}

Vector3 Flat(Vector3 v) {
    v.y = 0;
    const float l = v.magnitude();
    return l > 1e-6f ? v / l : Vector3::forward();
}

}  // namespace

Geometry Build(const Shape& given, const Materials& materials) {
    Geometry g;
    if (given.points.size() < 2) return g;
    // The run-outs: the road goes on straight and level past the start and the finish, so the
    // truck never stands at the end of the surface. Distances then count from the run-out's start.
    Shape shape = given;
    if (given.runOut > 0) {
        const auto& p = given.points;
        const Vector3 back = Flat(p[0] - p[1]), on = Flat(p[p.size() - 1] - p[p.size() - 2]);
        shape.points.insert(shape.points.begin(), p.front() + back * given.runOut);
        shape.points.push_back(p.back() + on * given.runOut);
        // The new end points lie flat, and a bank list shorter than the points is filled with
        // zeros: banks {2, 3} for three points become {0, 2, 3, 0, 0} for five.
        if (!shape.banks.empty()) {
            shape.banks.insert(shape.banks.begin(), 0.0f);
            shape.banks.resize(shape.points.size(), 0.0f);
        }
        // Bridge ends move with the new origin: 40 to 60 with a run-out of 30 becomes 70 to 90.
        for (float& b : shape.bridges)
            b += given.runOut;
    }
    const size_t n = shape.points.size();
    const float half = shape.width / 2;

    // Distances along the road in the ground plane, and each point's heading.
    std::vector<float> s(n, 0);
    for (size_t i = 1; i < n; ++i) {
        Vector3 d = shape.points[i] - shape.points[i - 1];
        d.y = 0;
        s[i] = s[i - 1] + d.magnitude();
    }
    g.length = s.back();
    std::vector<Vector3> heading(n);
    // An inner point's heading runs from its previous to its next neighbour, which spreads a bend
    // over both sides; the end points use their one segment.
    for (size_t i = 0; i < n; ++i)
        heading[i] = Flat(shape.points[std::min(i + 1, n - 1)] - shape.points[i > 0 ? i - 1 : 0]);
    auto bankAt = [&](size_t i) { return i < shape.banks.size() ? shape.banks[i] : 0.0f; };
    for (size_t k = 0; k + 1 < shape.bridges.size(); k += 2) {
        g.bridges.push_back(std::clamp(shape.bridges[k], 0.0f, g.length));
        g.bridges.push_back(std::clamp(shape.bridges[k + 1], 0.0f, g.length));
    }

    // Where cross-sections go: at every point, at both ends of every dash, and twice at each end
    // of a bridge (once as road, once as bridge).
    struct Cut {
        float s;
        int bridge;  // -1: decide by place; 0 road; 1 bridge
    };
    std::vector<Cut> cuts;
    for (float v : s)
        cuts.push_back({v, -1});
    for (float d = 0; d < g.length; d += kDashPeriod) {
        cuts.push_back({d, -1});
        if (d + kDashLength < g.length) cuts.push_back({d + kDashLength, -1});
    }
    // The order of the doubled cuts matters: road before bridge going on, bridge before road
    // coming off. The sort is stable, so equal distances keep it.
    for (size_t k = 0; k + 1 < g.bridges.size(); k += 2) {
        cuts.push_back({g.bridges[k], 0});
        cuts.push_back({g.bridges[k], 1});
        cuts.push_back({g.bridges[k + 1], 1});
        cuts.push_back({g.bridges[k + 1], 0});
    }
    std::stable_sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.s < b.s; });
    std::vector<Cut> kept;
    for (const Cut& c : cuts) {
        // Cuts closer than 0.05 are merged to avoid sliver strips. A marked cut replaces a plain
        // one, so a plain cut at 70.00 followed by the two bridge-end cuts at 70.02 leaves just
        // the road and bridge pair.
        if (!kept.empty() && c.s - kept.back().s < 0.05f) {
            if (c.bridge < 0) continue;
            if (kept.back().bridge < 0) {
                kept.back() = c;
                continue;
            }
            if (kept.back().bridge == c.bridge) continue;
        }
        kept.push_back(c);
    }

    size_t seg = 0;
    for (const Cut& c : kept) {
        // Cuts are sorted, so seg moves forward through the whole loop; the bound keeps seg + 1 a
        // valid point.
        while (seg + 2 < n && s[seg + 1] < c.s)
            ++seg;
        const float len = std::max(s[seg + 1] - s[seg], 1e-6f);
        const float u = std::clamp((c.s - s[seg]) / len, 0.0f, 1.0f);
        Section sec;
        sec.s = c.s;
        sec.centre = Lerp(shape.points[seg], shape.points[seg + 1], u);
        sec.forward = Flat(Lerp(heading[seg], heading[seg + 1], u));
        const float bank = Lerp(bankAt(seg), bankAt(seg + 1), u) * std::numbers::pi_v<float> / 180;
        // For a heading along +z this gives +x. A positive bank lowers the right side: at 30
        // degrees lateral.y is -0.5, so a point 4 to the right lies 2 lower.
        const Vector3 right(sec.forward.z, 0, -sec.forward.x);
        sec.lateral = Vector3(right.x * std::cos(bank), -std::sin(bank), right.z * std::cos(bank));
        sec.up = Vector3(right.x * std::sin(bank), std::cos(bank), right.z * std::sin(bank));
        sec.bridge = c.bridge >= 0 ? c.bridge == 1 : g.OnBridge(c.s);
        g.sections.push_back(sec);
    }

    // Every cross-section's points, left edge to right edge.
    const size_t count = g.sections.size();
    std::vector<std::array<Vector3, kPoints>> rows(count);
    for (size_t k = 0; k < count; ++k) {
        const Section& sec = g.sections[k];
        const auto right = RightHalf(sec.bridge, half, shape.shoulder, shape.kerbHeight);
        for (int j = 0; j < kSide; ++j) {
            const Offset o = right[static_cast<size_t>(j)];
            rows[k][static_cast<size_t>(kSide + j)] = sec.centre + sec.lateral * o.u + sec.up * o.v;
            rows[k][static_cast<size_t>(kSide - 1 - j)] = sec.centre - sec.lateral * o.u + sec.up * o.v;
        }
    }
    // Folds both sides onto one table: strips 8 and 10 both give j = 0, strips 0 and 18 both give
    // 8.
    auto roleOf = [](int strip) {
        if (strip == kCentreStrip) return Role::Line;
        const int j = strip > kCentreStrip ? strip - kSide : kSide - 2 - strip;
        return kRoles[static_cast<size_t>(j)];
    };
    auto materialOf = [&](Role role, bool bridge) -> const std::string& {
        switch (role) {
            case Role::Road:
                return materials.road;
            case Role::Line:
                return materials.line;
            case Role::Kerb:
            case Role::Parapet:
            case Role::Underside:
                return materials.bridge;
            case Role::Edge:
            case Role::Skirt:
                return bridge ? materials.bridge : materials.edge;
        }
        return materials.road;
    };

    // The collision surface shares each cross-section's points.
    g.collisionVertices.reserve(count * kPoints);
    for (const auto& row : rows)
        g.collisionVertices.insert(g.collisionVertices.end(), row.begin(), row.end());

    int stretch = -1;
    // Meshes are kept in order of (stretch, material); a stretch's lookups scan its own tail.
    size_t stretchStart = 0;

    for (size_t k = 0; k + 1 < count; ++k) {
        const Section& a = g.sections[k];
        const Section& b = g.sections[k + 1];
        const float mid = (a.s + b.s) / 2;
        const int at = static_cast<int>(mid / kStretchLength);
        if (at != stretch) {
            stretch = at;
            stretchStart = g.meshes.size();
        }
        // Two sections at one distance are the road and bridge forms of a bridge end; the strips
        // between them form an upright face.
        const bool cap = b.s - a.s < 1e-3f;
        const bool bridge = a.bridge || b.bridge;
        Vector3 along = b.centre - a.centre;
        for (int m = 0; m < kStrips; ++m) {
            const auto mi = static_cast<size_t>(m);
            const Vector3 p0 = rows[k][mi], p1 = rows[k][mi + 1], q0 = rows[k + 1][mi],
                          q1 = rows[k + 1][mi + 1];
            const float wa = (p1 - p0).magnitude(), wb = (q1 - q0).magnitude();
            if (wa < 1e-4f && wb < 1e-4f) continue;
            if (cap && (p0 - q0).magnitude() < 1e-4f && (p1 - q1).magnitude() < 1e-4f) continue;
            Role role = roleOf(m);
            // Between dashes the centre strip is still drawn, as plain road, so no gap is left.
            if (m == kCentreStrip && !InDash(mid)) role = Role::Road;
            const std::string& material = materialOf(role, bridge);
            Vector3 na, nb;
            if (cap) {
                // Here along has next to no length, so the normal comes from the quad's diagonals.
                // It is then turned to face back at a bridge's start and forward at its end.
                Vector3 nrm = Vector3::Cross(q1 - p0, p1 - q0).normalized();
                const bool start = b.bridge;  // road to bridge: the parapet's end faces back
                if ((Vector3::Dot(nrm, a.forward) > 0) == start) nrm = nrm * -1.0f;
                na = nb = nrm;
            } else {
                na = Vector3::Cross(along, p1 - p0).normalized();
                nb = Vector3::Cross(along, q1 - q0).normalized();
                // A side of zero width yields a zero normal, so it borrows the other side's.
                if (wa < 1e-4f) na = nb;
                if (wb < 1e-4f) nb = na;
            }
            // This stretch's mesh of the material (a new one when it would pass 16-bit indices).
            Mesh* mesh = nullptr;
            for (size_t i = stretchStart; i < g.meshes.size(); ++i)
                if (g.meshes[i].material == material && g.meshes[i].positions.size() + 4 <= 65535)
                    mesh = &g.meshes[i];
            if (!mesh) {
                g.meshes.push_back(Mesh{material, {}, {}, {}});
                mesh = &g.meshes.back();
            }
            const auto base = static_cast<uint16_t>(mesh->positions.size());
            // Each quad brings its own four vertices, so adjoining strips do not share normals and
            // edges such as the kerb stay sharp.
            mesh->positions.insert(mesh->positions.end(), {p0, p1, q1, q0});
            mesh->normals.insert(mesh->normals.end(), {na, na, nb, nb});
            mesh->indices.insert(mesh->indices.end(),
                                 {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                  base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
            // Skirts and undersides are drawn but get no collision triangles. Indices follow the
            // shared rows of 20: for k = 2 and strip 5 the quad uses 45, 46, 65 and 66. A triangle
            // whose side has no width is left out.
            if (role != Role::Skirt && role != Role::Underside) {
                const int r0 = static_cast<int>(k * kPoints + mi),
                          r1 = static_cast<int>((k + 1) * kPoints + mi);
                if (wa >= 1e-4f)
                    g.collisionTriangles.insert(g.collisionTriangles.end(), {r0, r0 + 1, r1 + 1});
                if (wb >= 1e-4f) g.collisionTriangles.insert(g.collisionTriangles.end(), {r0, r1 + 1, r1});
            }
        }
    }
    return g;
}

bool Geometry::OnBridge(float s) const {
    for (size_t k = 0; k + 1 < bridges.size(); k += 2)
        if (s > bridges[k] && s < bridges[k + 1]) return true;
    return false;
}

// Finds the first section at or past s and blends it with the one before; beyond either end the
// end section is returned unchanged. The bridge flag is not blended but taken from the earlier
// section.
Section Geometry::At(float s) const {
    if (sections.empty()) return {};
    auto it = std::lower_bound(sections.begin(), sections.end(), s,
                               [](const Section& sec, float v) { return sec.s < v; });
    if (it == sections.begin()) return sections.front();
    if (it == sections.end()) return sections.back();
    const Section& b = *it;
    const Section& a = *(it - 1);
    const float u = b.s - a.s > 1e-6f ? (s - a.s) / (b.s - a.s) : 0.0f;
    Section out = a;
    out.s = s;
    out.centre = Lerp(a.centre, b.centre, u);
    out.forward = Flat(Lerp(a.forward, b.forward, u));
    out.lateral = Lerp(a.lateral, b.lateral, u);
    out.up = Lerp(a.up, b.up, u);
    return out;
}

// The offset is measured flat on the ground, so the lateral vector's drop is divided by its
// horizontal length. A lateral of (0.8, -0.6, 0) has a slope of -0.75, so an offset of 4 lies 3
// below the centre.
float Geometry::SurfaceAt(float s, float offset) const {
    const Section sec = At(s);
    const float across = std::sqrt(sec.lateral.x * sec.lateral.x + sec.lateral.z * sec.lateral.z);
    return sec.centre.y + (across > 1e-6f ? sec.lateral.y / across : 0.0f) * offset;
}

// Tries the segments in order and keeps the nearest, the earlier one on a tie. The offset is
// positive to the right of travel: heading +z, a point with larger x gives a positive value. With
// fewer than two sections s and offset stay 0.
void Geometry::Project(float x, float z, float& s, float& offset, float* distance) const {
    float best = 1e30f;
    s = 0;
    offset = 0;
    for (size_t k = 0; k + 1 < sections.size(); ++k) {
        const Section& a = sections[k];
        const Section& b = sections[k + 1];
        const float dx = b.centre.x - a.centre.x, dz = b.centre.z - a.centre.z;
        const float ll = dx * dx + dz * dz;
        // The doubled sections at a bridge end have no length between them and would divide by
        // zero.
        if (ll < 1e-8f) continue;
        const float u = std::clamp(((x - a.centre.x) * dx + (z - a.centre.z) * dz) / ll, 0.0f, 1.0f);
        const float px = a.centre.x + dx * u, pz = a.centre.z + dz * u;
        const float d = (x - px) * (x - px) + (z - pz) * (z - pz);
        if (d < best) {
            best = d;
            s = a.s + (b.s - a.s) * u;
            offset = ((x - px) * dz - (z - pz) * dx) / std::sqrt(ll);
        }
    }
    if (distance) *distance = std::sqrt(best);
}

}  // namespace road
