/*
 * Turns the loaded scenes into flat polygons and paints them once per Draw. Collect walks the
 * hierarchy, and AddMesh and AddZone append ground outlines to the shared pool_, which patches
 * refer to by index, so it may grow but must not be cleared before painting ends. FindView then
 * settles centre, zoom and shake in view_, which WorldToScreen, Visible and the patch painters all
 * read. Footprints go out sorted by their top, each followed by its own details, and zones come
 * last.
 */
#include "app/world_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "platform/engine/engine.h"
#include "platform/media/camera.h"
#include "platform/media/material.h"
#include "platform/media/renderer.h"
#include "platform/physics/collider.h"
#include "platform/sky/sky_time_of_day.h"
#include "platform/vehicle/orbit_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace app {

namespace {

using eng::Color;
using eng::Quaternion;
using eng::Vector3;

// What shows where no mesh covers the ground (and all there is without a camera).
constexpr Color kGroundColour{0.42f, 0.557f, 0.306f};
// World units one repeat of a scrolling texture covers, and how much of it is the light stripe.
constexpr float kStripePeriod = 4.0f;
// With a period of 4 units each stripe is 1.6 wide, followed by a gap of 2.4.
constexpr float kStripeShare = 0.4f;
// From straight above a camera shake moves less of the picture than it does in perspective.
constexpr float kShakeGain = 2.0f;
constexpr int kRoundSegments = 16;
constexpr int kZoneSegments = 24;

// The values index the table in UnitPoints, so the order here and the order there must match, and
// a new shape needs an entry in both.
enum class Shape { Box, Arrow, RoundY, Cone, RoundZ, Ball };

// Names not listed, "truck" and "tractor" among them, become boxes. AddMesh relies on that: it
// adds stripes and windscreens to boxes only.
Shape ShapeOf(const std::string& mesh) {
    if (mesh == "sphere" || mesh == "burst") return Shape::Ball;
    if (mesh == "cylinder" || mesh == "capsule" || mesh == "rock" || mesh == "tower") return Shape::RoundY;
    if (mesh == "cone") return Shape::Cone;
    if (mesh == "ring") return Shape::RoundZ;
    if (mesh == "arrow") return Shape::Arrow;
    return Shape::Box;
}

// The outline of the shape in a unit cube (-0.5 .. 0.5 on each axis), enough points that the
// hull of their ground projection is the footprint in any pose.
std::vector<Vector3> MakeUnitPoints(Shape shape) {
    std::vector<Vector3> p;
    // Appends a circle perpendicular to the given axis (0 = x, 1 = y, 2 = z), placed at `at` along
    // it. With 16 points at radius 0.5 the flat sides come as near as 0.49 to the centre, about 2%
    // inside the true circle.
    auto ring = [&p](int axis, float at, float radius) {
        for (int i = 0; i < kRoundSegments; ++i) {
            const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kRoundSegments;
            const float c = radius * std::cos(a), s = radius * std::sin(a);
            if (axis == 1) p.emplace_back(c, at, s);
            if (axis == 2) p.emplace_back(c, s, at);
            if (axis == 0) p.emplace_back(at, c, s);
        }
    };
    switch (shape) {
        case Shape::Box:
            for (float x : {-0.5f, 0.5f})
                for (float y : {-0.5f, 0.5f})
                    for (float z : {-0.5f, 0.5f})
                        p.emplace_back(x, y, z);
            break;
        case Shape::Arrow:
            // Points along its forward, so a guide arrow shows where to go.
            for (float y : {-0.5f, 0.5f}) {
                p.emplace_back(0.0f, y, 0.5f);
                p.emplace_back(-0.5f, y, -0.5f);
                p.emplace_back(0.5f, y, -0.5f);
            }
            break;
        case Shape::RoundY:
            ring(1, -0.5f, 0.5f);
            ring(1, 0.5f, 0.5f);
            break;
        case Shape::Cone:
            ring(1, -0.5f, 0.5f);
            p.emplace_back(0.0f, 0.5f, 0.0f);
            break;
        case Shape::RoundZ:
            ring(2, -0.5f, 0.5f);
            ring(2, 0.5f, 0.5f);
            break;
        // Three great circles stand in for the surface. Unrotated, the one around y is the outline
        // from above; the other two keep the hull from collapsing when the ball is tilted.
        case Shape::Ball:
            ring(0, 0.0f, 0.5f);
            ring(1, 0.0f, 0.5f);
            ring(2, 0.0f, 0.5f);
            break;
    }
    return p;
}

// The outlines are built on the first call and shared by every mesh afterwards; AddMesh scales and
// rotates copies, never these points.
const std::vector<Vector3>& UnitPoints(Shape shape) {
    static const std::array<std::vector<Vector3>, 6> all = {
        MakeUnitPoints(Shape::Box),  MakeUnitPoints(Shape::Arrow),  MakeUnitPoints(Shape::RoundY),
        MakeUnitPoints(Shape::Cone), MakeUnitPoints(Shape::RoundZ), MakeUnitPoints(Shape::Ball),
    };
    return all[static_cast<size_t>(shape)];
}

// Tags match exactly, case included, and an unlisted tag gets the yellow at the end.
Color ZoneColour(const std::string& tag) {
    if (tag == "Finish") return {1.0f, 1.0f, 1.0f};
    if (tag == "connect") return {0.25f, 0.85f, 1.0f};
    if (tag == "woods") return {1.0f, 0.65f, 0.25f};
    return {1.0f, 0.9f, 0.3f};
}

}  // namespace

// The signs of both arguments drop out, and the view never gets narrower than 5 units. Distance 6
// and height 2.5 give hypot 6.5, so 5 + 1.2 * 6.5 = 12.8.
float WorldView::HalfViewFor(float distance, float height) {
    return 5.0f + 1.2f * std::hypot(std::fabs(distance), std::fabs(height));
}

// Height is ignored, and z is subtracted because screen y grows downwards. On an 800 x 600 screen
// at scale 10, centred on the origin without shake, x = 3 and z = 4 land on pixel (430, 260).
Point WorldView::WorldToScreen(const eng::Vector3& world) const {
    return {view_.width * 0.5f + (world.x - view_.centreX) * view_.scale + view_.shakeX,
            view_.height * 0.5f - (world.z - view_.centreZ) * view_.scale + view_.shakeY};
}

// Alpha stays as it is, so a dark hour does not make anything more see-through.
Color WorldView::Lit(const Color& c) const {
    return {c.r * light_, c.g * light_, c.b * light_, c.a};
}

// Tries the orbit camera first, then the main camera. It returns false before touching `out` when
// neither exists.
bool WorldView::FindView(const eng::Engine&, float width, float height, View& out) const {
    float half = 0;
    Vector3 shake;
    if (const eng::OrbitCamera* orbit = eng::OrbitCamera::Find()) {
        const eng::Transform& rig = orbit->transform();
        // The driving camera's target; a camera nobody aimed still belongs to the player's truck.
        Vector3 focus = rig.position();
        if (orbit->target) {
            focus = orbit->target->position();
        } else if (const eng::VehicleController* player = eng::VehicleController::Player()) {
            focus = player->transform().position();
        }
        out.centreX = focus.x;
        out.centreZ = focus.z;
        half = HalfViewFor(orbit->distance, orbit->height);
        // The shake moves the camera away from where the rig holds it, in the rig's own axes.
        if (const eng::Camera* cam = eng::Camera::main()) {
            const eng::Transform& lens = cam->transform();
            // A lens parented under the rig carries the shake as its position in the rig's space.
            // Otherwise the gap to DesiredPosition counts only with smoothing off, because a
            // smoothed camera trails that point and its lag would pass for shake.
            if (&lens != &rig && lens.IsChildOf(rig)) {
                shake = rig.InverseTransformPoint(lens.position());
            } else if (orbit->target && orbit->smoothing <= 0) {
                shake = rig.InverseTransformDirection(lens.position() - orbit->DesiredPosition());
            }
        }
    } else if (const eng::Camera* cam = eng::Camera::main()) {
        const Vector3 p = cam->transform().position();
        out.centreX = p.x;
        out.centreZ = p.z;
        // Half the width a perspective camera covers on the ground if it looks straight down:
        // height 10 with a 60 degree field gives about 5.8. At a height of 0.5 or less that would
        // shrink to nothing, so orthographicSize is used.
        half = p.y > 0.5f ? p.y * std::tan(0.5f * cam->fieldOfView * eng::kDeg2Rad) : cam->orthographicSize;
    } else {
        return false;
    }
    // The lower bound also keeps the division below away from zero.
    half = std::clamp(half, 4.0f, 500.0f);
    out.width = width;
    out.height = height;
    // The shorter screen side spans the full view: 800 x 600 with half = 12.8 gives 300 / 12.8,
    // about 23.4 pixels per unit.
    out.scale = 0.5f * std::min(width, height) / half;
    out.shakeX = shake.x * kShakeGain * out.scale;
    // Negated because screen y grows downwards. The shake along the rig's z is dropped, as it has
    // no direction in this picture.
    out.shakeY = -shake.y * kShakeGain * out.scale;
    return true;
}

// Rebuilds all per-frame lists from the scenes. They are cleared together because items, details
// and zones hold indexes into each other and into pool_.
void WorldView::Collect(const eng::Engine& engine) {
    pool_.clear();
    items_.clear();
    details_.clear();
    zones_.clear();
    const eng::SkyTimeOfDay* sky = nullptr;
    for (const eng::Scene* scene : engine.loadedScenes()) {
        // Depth first in hierarchy order, skipping whole inactive branches (the levels not played).
        stack_.clear();
        const auto& roots = scene->rootObjects();
        // Pushed in reverse so that the first root is popped first. The visiting order becomes
        // Item::seq, which settles equal heights in Draw.
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
            if ((*it)->activeInHierarchy()) stack_.push_back(*it);
        }
        while (!stack_.empty()) {
            const eng::GameObject* go = stack_.back();
            stack_.pop_back();
            // One object can yield both a footprint and a zone, since each of its components is
            // looked at separately.
            for (const auto& c : go->components()) {
                if (!c->isActiveAndEnabled()) continue;
                if (const auto* mesh = dynamic_cast<const eng::MeshRenderer*>(c.get())) {
                    AddMesh(*mesh);
                } else if (const auto* collider = dynamic_cast<const eng::Collider*>(c.get())) {
                    if (collider->isTrigger) AddZone(*collider);
                } else if (!sky) {
                    sky = dynamic_cast<const eng::SkyTimeOfDay*>(c.get());
                }
            }
            const auto& kids = go->transform().children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
                if ((*it)->gameObject().activeInHierarchy()) stack_.push_back(&(*it)->gameObject());
            }
        }
    }
    // Full night still leaves a quarter of the light, and a level of 0.5 gives 0.625. Without a
    // sky nothing is darkened.
    light_ = sky ? 0.25f + 0.75f * std::clamp(sky->LightLevel(), 0.0f, 1.0f) : 1.0f;
}

// Sorts scratch_ in place, then walks it left to right for the lower edge and back for the upper
// one. It returns 0 and leaves the pool at its old length if the points span no area.
uint32_t WorldView::HullIntoPool() {
    // Monotone chain over scratch_, written straight into the pool.
    const size_t n = scratch_.size();
    if (n < 3) return 0;
    std::sort(scratch_.begin(), scratch_.end(),
              [](const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    const size_t base = pool_.size();
    // Room for both passes up front, because the chain is written by index and steps back when it
    // drops points. The surplus is cut off at the end.
    pool_.resize(base + 2 * n);
    auto cross = [](const P2& o, const P2& a, const P2& b) {
        return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
    };
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        // Drops the previous point unless the path turns left there. Equality also removes
        // duplicates and points on a straight edge: of (0,0), (1,0), (2,0) the middle one goes,
        // and the eight corners of an upright box shrink to four.
        while (k >= 2 && cross(pool_[base + k - 2], pool_[base + k - 1], scratch_[i]) <= 0)
            --k;
        pool_[base + k++] = scratch_[i];
    }
    // The loop test lowers i first, so this starts at n - 2; the last point already ends the lower
    // edge. The `lower` limit stops this pass from popping points of that edge.
    for (size_t i = n - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(pool_[base + k - 2], pool_[base + k - 1], scratch_[i]) <= 0)
            --k;
        pool_[base + k++] = scratch_[i];
    }
    --k;  // the last point is the first again
    // Points on one line leave only two here, which is no polygon.
    if (k < 3) {
        pool_.resize(base);
        return 0;
    }
    pool_.resize(base + k);
    return static_cast<uint32_t>(k);
}

// u runs along the stripe direction and w across it; alongX says whether u is local x or local z.
// Both are in world units from the centre, already scaled, so only rotation and position are
// applied.
void WorldView::AddTopQuad(const Vector3& pos, const Quaternion& rot, const Vector3& size, float u0, float u1,
                           float w0, float w1, bool alongX, const Color& color) {
    const float y = 0.5f * size.y;
    // Paired by index, these step around the rim, so the outline never crosses itself and needs no
    // hull.
    const float us[4] = {u0, u1, u1, u0};
    const float ws[4] = {w0, w0, w1, w1};
    Patch patch{static_cast<uint32_t>(pool_.size()), 4, color};
    for (int i = 0; i < 4; ++i) {
        const Vector3 local = alongX ? Vector3(us[i], y, ws[i]) : Vector3(ws[i], y, us[i]);
        const Vector3 w = pos + rot * local;
        pool_.push_back({w.x, w.z});
    }
    details_.push_back(patch);
}

// Appends one item with its hull and details. Scaling comes before rotation, so a turned mesh
// keeps its own proportions.
void WorldView::AddMesh(const eng::MeshRenderer& renderer) {
    const eng::Transform& t = renderer.transform();
    const Vector3 pos = t.position();
    const Quaternion rot = t.rotation();
    const Vector3 size = Vector3::Scale(renderer.size, t.lossyScale());
    const Shape shape = ShapeOf(renderer.mesh);

    scratch_.clear();
    float top = -std::numeric_limits<float>::infinity();
    for (const Vector3& u : UnitPoints(shape)) {
        const Vector3 w = pos + rot * Vector3::Scale(u, size);
        top = std::max(top, w.y);
        scratch_.push_back({w.x, w.z});
    }
    Item item;
    item.top = top;
    // Equals the item's index in items_, so it is unique within a frame.
    item.seq = static_cast<uint32_t>(items_.size());
    // Taken before the hull is built, since HullIntoPool appends at the current end of the pool.
    item.shape.first = static_cast<uint32_t>(pool_.size());
    item.shape.count = HullIntoPool();
    // Leaving here is clean because no detail has been added yet.
    if (item.shape.count == 0) return;  // edge-on from above: nothing to see
    item.minX = item.maxX = pool_[item.shape.first].x;
    item.minZ = item.maxZ = pool_[item.shape.first].z;
    for (uint32_t i = item.shape.first; i < item.shape.first + item.shape.count; ++i) {
        item.minX = std::min(item.minX, pool_[i].x);
        item.maxX = std::max(item.maxX, pool_[i].x);
        item.minZ = std::min(item.minZ, pool_[i].z);
        item.maxZ = std::max(item.maxZ, pool_[i].z);
    }
    const eng::Material& material = renderer.displayedMaterial();
    item.shape.color = material.color;
    // The details of one item must lie side by side in details_, so nothing else may append there
    // until detailCount is set below.
    item.detailFirst = static_cast<uint32_t>(details_.size());

    if (shape == Shape::Box) {
        const bool alongX = std::fabs(size.x) > std::fabs(size.z);
        const float length = std::fabs(alongX ? size.x : size.z);
        const float across = 0.5f * (alongX ? size.z : size.x);
        const eng::Vector2 offset = material.mainTextureOffset;
        if ((offset.x != 0 || offset.y != 0) && length > 0) {
            // Light stripes across the long side, moving with the texture offset: water flows.
            const Color stripe = Color::Lerp(material.color, Color::white(), 0.35f);
            // fmod keeps the sign of its input, so a negative offset needs one period added: -0.25
            // becomes -1, then 3. Only offset.x moves the stripes.
            float phase = std::fmod(offset.x * kStripePeriod, kStripePeriod);
            if (phase < 0) phase += kStripePeriod;
            const float end = 0.5f * length;
            // Starts a period early so that a stripe entering at the near end is drawn in part.
            // For length 10 and phase 3, u takes -6, -2 and 2, giving stripes -5 to -4.4, -2 to
            // -0.4 and 2 to 3.6.
            for (float u = -end + phase - kStripePeriod; u < end; u += kStripePeriod) {
                const float a = std::max(u, -end), b = std::min(u + kStripePeriod * kStripeShare, end);
                if (b > a) AddTopQuad(pos, rot, size, a, b, -across, across, alongX, stripe);
            }
        }
        if (renderer.mesh == "truck" || renderer.mesh == "tractor") {
            // A windscreen band near the front, so the heading reads at a glance.
            const float l = size.z, w = 0.42f * size.x;
            AddTopQuad(pos, rot, size, 0.22f * l, 0.36f * l, -w, w, false, Color(0.12f, 0.16f, 0.22f, 1.0f));
        }
    }
    item.detailCount = static_cast<uint32_t>(details_.size()) - item.detailFirst;
    items_.push_back(item);
}

void WorldView::AddZone(const eng::Collider& collider) {
    const eng::Transform& t = collider.transform();
    // The collider's own offset is scaled and turned with the object before it is added.
    const Vector3 centre = t.position() + t.rotation() * Vector3::Scale(collider.center, t.lossyScale());
    const eng::PlanarShape shape = collider.planarShape();
    Patch patch{static_cast<uint32_t>(pool_.size()), 0, ZoneColour(collider.gameObject().tag())};
    if (shape.kind == eng::PlanarShape::Kind::Box) {
        // Physics turns zones about the vertical only, so the heading is all that matters.
        const Vector3 f3 = t.forward();
        float fx = f3.x, fz = f3.z;
        const float m = std::hypot(fx, fz);
        // A forward pointing straight up or down has no heading; +z stands in, which avoids
        // dividing by nearly zero.
        if (m < 1e-5f) {
            fx = 0;
            fz = 1;
        } else {
            fx /= m;
            fz /= m;
        }
        // A heading of +z (0, 1) gives right = (1, 0), which is +x.
        const float rx = fz, rz = -fx;  // right of the heading
        // The sign pairs walk around the rectangle, so neighbouring points share an edge, as
        // OutlinePatch needs.
        const float sx[4] = {1, 1, -1, -1}, sz[4] = {1, -1, -1, 1};
        for (int i = 0; i < 4; ++i) {
            pool_.push_back({centre.x + rx * shape.halfX * sx[i] + fx * shape.halfZ * sz[i],
                             centre.z + rz * shape.halfX * sx[i] + fz * shape.halfZ * sz[i]});
        }
        patch.count = 4;
    } else {
        for (int i = 0; i < kZoneSegments; ++i) {
            const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kZoneSegments;
            pool_.push_back({centre.x + shape.radius * std::cos(a), centre.z + shape.radius * std::sin(a)});
        }
        patch.count = kZoneSegments;
    }
    zones_.push_back(patch);
}

// Compares bounding boxes, so something just off a corner may pass. The scale must not be zero. At
// 800 pixels wide, scale 10 and no shake, items up to 42 units from the centre sideways are kept.
bool WorldView::Visible(const Item& item) const {
    const float margin = 2.0f;
    const float halfW = (view_.width * 0.5f + std::fabs(view_.shakeX)) / view_.scale + margin;
    const float halfH = (view_.height * 0.5f + std::fabs(view_.shakeY)) / view_.scale + margin;
    return item.maxX >= view_.centreX - halfW && item.minX <= view_.centreX + halfW &&
           item.maxZ >= view_.centreZ - halfH && item.minZ <= view_.centreZ + halfH;
}

// The alpha multiplies the patch's own. The points go through screen_, which is overwritten by
// each call.
void WorldView::FillPatch(Painter& painter, const Patch& patch, float alpha) {
    screen_.clear();
    for (uint32_t i = patch.first; i < patch.first + patch.count; ++i) {
        screen_.push_back(WorldToScreen({pool_[i].x, 0, pool_[i].z}));
    }
    Color c = Lit(patch.color);
    c.a *= alpha;
    painter.FillPolygon(screen_, c);
}

// The colour is used as given, so the caller applies Lit. The modulo joins the last point to the
// first.
void WorldView::OutlinePatch(Painter& painter, const Patch& patch, const Color& color, float thickness) {
    for (uint32_t i = 0; i < patch.count; ++i) {
        const P2& a = pool_[patch.first + i];
        const P2& b = pool_[patch.first + (i + 1) % patch.count];
        painter.Line(WorldToScreen({a.x, 0, a.z}), WorldToScreen({b.x, 0, b.z}), color, thickness);
    }
}

void WorldView::Draw(Painter& painter, const eng::Engine& engine) {
    const float width = static_cast<float>(painter.width());
    const float height = static_cast<float>(painter.height());
    Collect(engine);

    // A separate View, so that a failed search leaves the held one in view_ intact.
    View found;
    if (FindView(engine, width, height, found)) {
        view_ = found;
        hasView_ = true;
        viewSceneLoads_ = engine.sceneLoadCount();
    } else if (hasView_ && viewSceneLoads_ == engine.sceneLoadCount()) {
        // Cut scenes switch the driving camera off; they play where it last looked.
        view_.scale *= std::min(width, height) / std::max(1.0f, std::min(view_.width, view_.height));
        view_.width = width;
        view_.height = height;
        view_.shakeX = view_.shakeY = 0;
    } else {
        hasView_ = false;
    }

    std::shared_ptr<eng::Material> ground = eng::MaterialLibrary::Find("ground");
    // Cleared before the early return, so the surface is painted even without a view.
    painter.Clear(Lit(ground ? ground->color : kGroundColour));
    if (!hasView_ || width < 1 || height < 1) return;

    order_.clear();
    for (uint32_t i = 0; i < items_.size(); ++i) {
        if (Visible(items_[i])) order_.push_back(i);
    }
    std::sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) {
        const Item& x = items_[a];
        const Item& y = items_[b];
        // Equal tops fall back to hierarchy order. std::sort is not stable, so without this,
        // overlapping meshes of one height could swap places between frames.
        return x.top < y.top || (x.top == y.top && x.seq < y.seq);
    });
    for (uint32_t i : order_) {
        const Item& item = items_[i];
        FillPatch(painter, item.shape, 1.0f);
        // Details follow their own footprint at once, so a higher item drawn later covers them
        // too.
        for (uint32_t d = item.detailFirst; d < item.detailFirst + item.detailCount; ++d) {
            FillPatch(painter, details_[d], 1.0f);
        }
    }

    // Zones go over everything, see-through, so the way on stays readable under them.
    const float thickness = std::clamp(view_.scale * 0.12f, 1.5f, 4.0f);
    for (const Patch& zone : zones_) {
        FillPatch(painter, zone, 0.18f);
        Color edge = Lit(zone.color);
        // Replaces the alpha, whereas the fill above multiplies it by 0.18.
        edge.a = 0.75f;
        OutlinePatch(painter, zone, edge, thickness);
    }
}

}  // namespace app
