/*
 * Measures a loaded level against fixed tolerances and returns the misses as a list of WorldFault.
 * The constructor of Checker gathers the road, the terrain and the mounds; Run then goes through
 * water, ground, pieces and flickering surfaces, each appending to faults_, so that sequence is
 * the order of the report. Drawn pieces are reduced to turned boxes by BoxOf, and their sample
 * points are compared with heights from the road geometry or the terrain. Heights and positions
 * are in world space; s runs along the road and offset across it, with 0 at the centre line.
 */
#include "level/world_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "level/road_surface.h"
#include "platform/media/renderer.h"
#include "platform/physics/terrain_collider.h"

using eng::GameObject;
using eng::MeshRenderer;
using eng::Transform;
using eng::Vector3;

namespace {

std::string Metres(float v) {
    char buf[32];
    // Two decimals, so a miss under half a centimetre prints as 0.00. snprintf cuts a longer
    // number to the buffer instead of running past it.
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

// A drawn piece as a turned box in the world.
struct Box {
    Vector3 centre, half;
    Vector3 axis[3];
    Vector3 Point(float u, float v, float w) const {
        return centre + axis[0] * (u * half.x) + axis[1] * (v * half.y) + axis[2] * (w * half.z);
    }
    // Half the height of a turned box is the sum of what each axis adds vertically. A box with
    // halves 1, 2, 1 laid on its side has its second axis level, so it adds nothing, and the top
    // is 1 above the centre, not 2.
    float Top() const {
        return centre.y + std::fabs(axis[0].y) * half.x + std::fabs(axis[1].y) * half.y +
               std::fabs(axis[2].y) * half.z;
    }
    // The box is symmetric about its centre: centre 5 and top 6 give bottom 4.
    float Bottom() const { return 2 * centre.y - Top(); }
};

// Takes the transform's position as the middle of the mesh, so a mesh drawn off its pivot would be
// measured in the wrong place. The absolute values keep the halves positive under a mirrored
// (negative) scale, which Top and the inside tests rely on.
Box BoxOf(const MeshRenderer& r) {
    const Transform& t = r.transform();
    const Vector3 scale = t.lossyScale();
    Box b;
    b.centre = t.position();
    b.half =
        Vector3(std::fabs(r.size.x * scale.x), std::fabs(r.size.y * scale.y), std::fabs(r.size.z * scale.z)) *
        0.5f;
    b.axis[0] = t.rotation() * Vector3::right();
    b.axis[1] = t.rotation() * Vector3::up();
    b.axis[2] = t.rotation() * Vector3::forward();
    return b;
}

// Decided by material name alone. Renaming such a material takes the piece out of the water rule
// and puts it under the floating and sunk rules.
bool IsWater(const MeshRenderer& r) {
    const std::string& m = r.sharedMaterial().name;
    return m == "water" || m == "ice";
}

// Keeps the terrain and generated meshes out of the box tests for pieces and flat surfaces. Water
// does not ask this and goes by material only.
bool Drawn(const MeshRenderer& r) {
    return r.mesh != "terrain" && r.mesh != "generated";
}

class Checker {
  public:
    explicit Checker(GameObject& level) : level_(level) {
        // Only the first road found is checked.
        for (RoadSurface* road : level.GetComponentsInChildren<RoadSurface>(true)) {
            road_ = road;
            break;
        }
        for (eng::TerrainCollider* t : level.GetComponentsInChildren<eng::TerrainCollider>(true)) {
            // The terrain is known by its object's name; every other terrain collider counts as a
            // mound. Should several carry that name, the last one found is used.
            if (t->gameObject().name() == "Terrain")
                terrain_ = t;
            else
                mounds_.push_back(t);
        }
        if (road_) {
            geometry_ = &road_->geometry();
            roadAt_ = road_->transform().position();
            half_ = road_->width / 2;
            edge_ = half_ + road_->shoulder;
        }
    }

    std::vector<WorldFault> Run() {
        // The checks below use geometry_ and terrain_ without testing them, so this return has to
        // come first. With both missing, the fault names the road.
        if (!road_ || !terrain_) {
            Add("road", road_ ? "Terrain" : "Road", 0, "the level has no road or no terrain");
            return faults_;
        }
        Water();
        GroundUnderRoad();
        Pieces();
        Fights();
        return faults_;
    }

  private:
    std::string PathOf(const GameObject& go) const {
        std::string path = go.path(), root = level_.path() + "/";
        // rfind with position 0 is a starts-with test. For a level at "Level", "Level/Props/Rock"
        // becomes "Props/Rock"; a path outside the level is kept whole.
        return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
    }
    void Add(std::string rule, std::string piece, float distance, std::string where) {
        faults_.push_back({std::move(rule), std::move(piece), distance, std::move(where)});
    }
    static std::string Along(float s) { return Metres(s) + " m along the road"; }

    // Where a world point lies over the road: false off the road's footprint (`reach` from the centre).
    bool OverRoad(float x, float z, float reach, float& s, float& offset) const {
        float dist = 0;
        // Only the road's position is taken off, so the road object has to stay unturned and
        // unscaled for the result to hold. s and offset are written even when the answer is false.
        geometry_->Project(x - roadAt_.x, z - roadAt_.z, s, offset, &dist);
        return std::fabs(offset) <= reach && s >= 0 && s <= geometry_->length && dist <= reach + 0.01f;
    }
    float Surface(float s, float offset) const {
        float y = geometry_->SurfaceAt(s, offset) + roadAt_.y;
        // The kerb starts strictly beyond the carriageway: with a half width of 7, offset 7 is
        // still at road height and 7.5 is raised by the kerb. Bridges get no kerb.
        if (road_->kerbHeight > 0 && std::fabs(offset) > half_ && !geometry_->OnBridge(s))
            y += road_->kerbHeight;
        return y;
    }
    float Terrain(float x, float z) const { return terrain_->HeightAt(x, z); }
    static bool Inside(const eng::TerrainCollider& t, float x, float z) {
        // Tested in the mound's own frame, so a mound turned about the vertical is still matched
        // by its footprint.
        const Vector3 local = t.transform().InverseTransformPoint(Vector3(x, 0, z));
        return std::fabs(local.x) <= t.size.x / 2 && std::fabs(local.z) <= t.size.z / 2;
    }
    // What stands under a point: the road where it is over the road's footprint and not below the
    // deck, the highest ground (terrain or a lift's mound) elsewhere.
    float GroundUnder(const Vector3& p) const {
        float s = 0, offset = 0;
        if (OverRoad(p.x, p.z, edge_, s, offset)) {
            const float road = Surface(s, offset);
            // The 0.3 m lets a piece sunk slightly into the road still count as standing on it.
            // With the road at 10, a point at 9.8 gets 10, while one at 9.5 is taken to be under
            // the deck and gets the terrain.
            if (p.y > road - 0.3f) return road;
        }
        float g = Terrain(p.x, p.z);
        for (const eng::TerrainCollider* m : mounds_)
            if (Inside(*m, p.x, p.z)) g = std::max(g, m->HeightAt(p.x, p.z));
        return g;
    }

    void Water() {
        for (MeshRenderer* r : level_.GetComponentsInChildren<MeshRenderer>(true)) {
            if (!IsWater(*r)) continue;
            const Box b = BoxOf(*r);
            if (b.half.y > std::min(b.half.x, b.half.z)) continue;  // a falling sheet (a spillway)
            const float top = b.Top();
            // The huge start value means "no road over this water": if no sample falls inside, it
            // stays above kWaterBelow and nothing is reported.
            float worst = 1e9f, at = 0;
            for (const road::Section& sec : geometry_->sections) {
                for (float off : {-edge_, -half_, 0.0f, half_, edge_}) {
                    const Vector3 p = sec.centre + sec.lateral * off + roadAt_;
                    const Vector3 d = p - b.centre;
                    // Measured along the water's own axes, so a turned lake is matched correctly.
                    // Height is left out on purpose: the road is expected to be above it.
                    if (std::fabs(Vector3::Dot(d, b.axis[0])) > b.half.x ||
                        std::fabs(Vector3::Dot(d, b.axis[2])) > b.half.z)
                        continue;
                    const float below = Surface(sec.s, off) - top;
                    if (below < worst) worst = below, at = sec.s;
                }
            }
            // One fault per water piece, at its worst point. Water 0.2 m under the road misses the
            // 0.5 m rule by 0.3 m.
            if (worst < kWaterBelow)
                Add("water", PathOf(r->gameObject()), kWaterBelow - worst,
                    "its surface is " + Metres(-worst) + " m above the road's less " + Metres(kWaterBelow) +
                        " at " + Along(at));
        }
    }

    void GroundUnderRoad() {
        float worst = 0, at = 0, off = 0, gapAt = 0;
        for (const road::Section& sec : geometry_->sections) {
            // Within a grid cell of a bridge's ends the ground falls away under the deck.
            const bool bridge = geometry_->OnBridge(sec.s) || geometry_->OnBridge(sec.s - 4.5f) ||
                                geometry_->OnBridge(sec.s + 4.5f);
            for (float o : {-edge_, -half_, 0.0f, half_, edge_}) {
                // On and near a bridge only the deck itself is sampled; the strips outside the
                // carriageway are skipped.
                if (bridge && std::fabs(o) > half_) continue;
                const Vector3 p = sec.centre + sec.lateral * o + roadAt_;
                const float gap = geometry_->SurfaceAt(sec.s, o) + roadAt_.y - Terrain(p.x, p.z);
                // Across the carriageway the ground only has to stay under it; at the edges it
                // must meet the road (a bridge's deck is clear of the ground, as it should be).
                const bool edge = !bridge && std::fabs(o) > 0;
                // Ground poking 0.1 m through the road has a gap of -0.1 and misses by 0.12. A gap
                // of 0.4 misses by 0.15 at the edges but by nothing on the centre line or a
                // bridge.
                float miss = gap < kGroundMin           ? kGroundMin - gap
                             : edge && gap > kGroundGap ? gap - kGroundGap
                                                        : 0;
                // Only the worst sample of the whole road is kept, so a level gets at most one
                // ground fault; mending that spot can bring up the next one.
                if (miss > worst) worst = miss, at = sec.s, off = o, gapAt = gap;
            }
        }
        if (worst > 0)
            Add("ground", "Terrain", worst,
                "the ground is " + Metres(gapAt) + " m under the road (" + Metres(kGroundMin) + " to " +
                    Metres(kGroundGap) + " wanted) " + Metres(off) + " m right of the centre at " +
                    Along(at));
    }

    void Pieces() {
        // Holders are matched by name among the level's direct children, so pieces nested
        // elsewhere are not visited. Only Scenery gets the clearance rule.
        for (const char* group : {"Props", "Obstacles", "Scenery"}) {
            for (Transform* holder : level_.transform().children()) {
                if (holder->gameObject().name() != group) continue;
                for (Transform* child : holder->children())
                    Piece(child->gameObject(), std::string(group) == "Scenery");
            }
        }
    }

    void Piece(GameObject& piece, bool scenery) {
        std::vector<Box> boxes;
        std::vector<bool> round;
        bool water = false;
        for (MeshRenderer* r : piece.GetComponentsInChildren<MeshRenderer>(true)) {
            if (!Drawn(*r)) continue;
            if (IsWater(*r)) water = true;
            boxes.push_back(BoxOf(*r));
            // Anything but a box or wedge counts as round, which narrows the footprint tested
            // below.
            round.push_back(r->mesh != "box" && r->mesh != "wedge");
        }
        // One water part exempts the whole piece from these rules.
        if (boxes.empty() || water) return;
        float bottom = 1e9f, top = -1e9f;
        for (const Box& b : boxes) {
            bottom = std::min(bottom, b.Bottom());
            top = std::max(top, b.Top());
        }
        // Floating: the lowest corners of the pieces it stands on, against what is under each (a
        // round piece touches down nearer its middle).
        float floats = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            // Only parts within 15 cm of the lowest point carry the piece; a tree's crown is not
            // expected to touch the ground.
            if (b.Bottom() > bottom + 0.15f) continue;
            const float reach = round[i] ? 0.5f : 1.0f;
            for (float u : {-reach, reach})
                for (float v : {-1.0f, 1.0f})
                    for (float w : {-reach, reach}) {
                        const Vector3 c = b.Point(u, v, w);
                        if (c.y > bottom + 0.15f) continue;
                        // Keeps the worst corner, so a piece with one side on the ground and the
                        // other 0.4 m in the air is reported. Corners below ground give negative
                        // values and never lower the result.
                        floats = std::max(floats, c.y - GroundUnder(c));
                    }
        }
        const Vector3 at = piece.transform().position();
        if (floats > kFloat)
            Add("floating", PathOf(piece), floats, "stands " + Metres(floats) + " m clear of the ground");
        // Asked from the height of the top, so a piece standing on the road is measured against
        // the road and one wholly below a bridge against the terrain.
        const float ground = GroundUnder(Vector3(at.x, top, at.z));
        const float under = std::clamp(ground - bottom, 0.0f, top - bottom);
        // The first test avoids dividing by zero for a piece without height. A 2 m rock with 1.5 m
        // buried gives 0.75 and is reported.
        if (top > bottom && under / (top - bottom) > 0.6f)
            Add("sunk", PathOf(piece), under,
                Metres(under) + " m of its " + Metres(top - bottom) + " m under the ground");
        if (!scenery) return;
        // Scenery keeps off the carriageway, from its surface up to the clearance.
        float s = 0, offset = 0, inside = 0, along = 0;
        for (const Box& b : boxes) {
            // Half the box's diagonal covers it however it is turned, so a box rejected here
            // cannot reach the carriageway.
            const float reach = half_ + b.half.magnitude();
            if (!OverRoad(b.centre.x, b.centre.z, reach, s, offset)) continue;
            // Samples 5 by 3 by 5 points through the box, faces included.
            for (float u = -1; u <= 1.01f; u += 0.5f)
                for (float v = -1; v <= 1.01f; v += 1.0f)
                    for (float w = -1; w <= 1.01f; w += 0.5f) {
                        const Vector3 p = b.Point(u, v, w);
                        if (!OverRoad(p.x, p.z, half_, s, offset)) continue;
                        const float y = geometry_->SurfaceAt(s, offset) + roadAt_.y;
                        // What lies flat on the road, or passes over it at kClearance or higher,
                        // does not count as blocking it.
                        if (p.y <= y + 0.05f || p.y >= y + kClearance) continue;
                        // The intrusion is measured from the carriageway's edge: with a half width
                        // of 7, a point at offset 5.5 reaches 1.5 m in.
                        if (half_ - std::fabs(offset) > inside) inside = half_ - std::fabs(offset), along = s;
                    }
        }
        if (inside > 0)
            Add("clearance", PathOf(piece), inside,
                "reaches " + Metres(inside) + " m onto the carriageway at " + Along(along));
    }

    // Flat surfaces lying on the road or the ground flicker with it.
    void Fights() {
        auto against = [&](const Vector3& p, float& road, float& ground) {
            float s = 0, offset = 0;
            // Off the carriageway the road height is set far out of reach, so the comparison with
            // kCoplanar fails there.
            road = OverRoad(p.x, p.z, half_, s, offset) ? geometry_->SurfaceAt(s, offset) + roadAt_.y : 1e9f;
            ground = Terrain(p.x, p.z);
        };
        for (MeshRenderer* r : level_.GetComponentsInChildren<MeshRenderer>(true)) {
            if (!Drawn(*r) || (r->mesh != "box" && r->mesh != "plane")) continue;
            const Box b = BoxOf(*r);
            // Only thin pieces (up to 0.3 m) lying within about 8 degrees of level can flicker
            // over an area.
            if (b.half.y > 0.15f || std::fabs(b.axis[1].y) < 0.99f) continue;
            int onRoad = 0, onGround = 0;
            // Five steps each way, from -0.8 to 0.8, make 25 points. The extra 0.01 in the limit
            // keeps rounding of the repeated 0.4 from dropping the last step.
            for (float u = -0.8f; u <= 0.81f; u += 0.4f)
                for (float w = -0.8f; w <= 0.81f; w += 0.4f) {
                    Vector3 p = b.Point(u, 1, w);
                    p.y = b.Top();
                    float road = 0, ground = 0;
                    against(p, road, ground);
                    if (std::fabs(p.y - road) < kCoplanar) ++onRoad;
                    if (std::fabs(p.y - ground) < kCoplanar) ++onGround;
                }
            // More than 5 of 25 is more than a fifth, so 6 points are needed.
            if (onRoad > 5 || onGround > 5)
                Add("fights", PathOf(r->gameObject()), kCoplanar,
                    std::string("lies on the ") + (onRoad > 5 ? "road" : "ground") + " at " +
                        std::to_string(std::max(onRoad, onGround)) + " of 25 points");
        }
        for (const eng::TerrainCollider* m : mounds_) {
            int onRoad = 0, samples = 0;
            const int n = m->samples();
            for (int iz = 0; iz < n; iz += 2)
                for (int ix = 0; ix < n; ix += 2) {
                    const Vector3 local(
                        m->size.x * (static_cast<float>(ix) / static_cast<float>(n - 1) - 0.5f), 0,
                        m->size.z * (static_cast<float>(iz) / static_cast<float>(n - 1) - 0.5f));
                    const Vector3 p = m->transform().TransformPoint(local);
                    float road = 0, ground = 0;
                    against(p, road, ground);
                    // Points off the carriageway are not counted, so the share below is of the
                    // part over the road, not of the whole mound.
                    if (road > 1e8f) continue;
                    ++samples;
                    if (std::fabs(m->HeightAt(p.x, p.z) - road) < kCoplanar) ++onRoad;
                }
            // A fifth in whole numbers: 5 of 25 gives 25 > 25 and passes, 6 of 25 is reported.
            if (samples > 0 && onRoad * 5 > samples)
                Add("fights", PathOf(m->gameObject()), kCoplanar,
                    "lies on the road at " + std::to_string(onRoad) + " of " + std::to_string(samples) +
                        " points");
        }
    }

    GameObject& level_;
    RoadSurface* road_ = nullptr;
    // Points into road_, so it is valid only while the level's road exists.
    const road::Geometry* geometry_ = nullptr;
    eng::TerrainCollider* terrain_ = nullptr;
    std::vector<eng::TerrainCollider*> mounds_;
    Vector3 roadAt_;
    float half_ = 7, edge_ = 8;
    std::vector<WorldFault> faults_;
};

}  // namespace

std::string WorldFault::ToString() const {
    // Reads, for example, "Props/Rock: floating by 0.40 m: stands 0.40 m clear of the ground".
    return piece + ": " + rule + " by " + Metres(distance) + " m: " + where;
}

std::vector<WorldFault> CheckWorld(GameObject& level) {
    // The Checker lives only for this call; the faults hold their own strings, so they may outlive
    // the level.
    return Checker(level).Run();
}
