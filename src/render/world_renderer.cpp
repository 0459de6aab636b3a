#include "render/world_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/media/camera.h"
#include "platform/media/material.h"
#include "platform/media/renderer.h"
#include "platform/physics/rigidbody.h"
#include "platform/media/mesh_filter.h"
#include "platform/physics/terrain_collider.h"
#include "platform/sky/sky_time_of_day.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_wheel.h"
#include "render/gl.h"
#include "render/gl_context.h"
#include "render/shader.h"
#include "render/world_shaders.h"

namespace render {

namespace {

using eng::Color;
using eng::Quaternion;
using eng::Vector3;

constexpr int kShadowSize = 1024;
constexpr float kShadowHalf = 45.0f;  // metres of world the shadow map covers around the focus
constexpr float kNear = 0.3f, kFar = 1200.0f;
// What shows where nothing covers the ground, with no ground material defined.
constexpr Color kGroundColour{0.42f, 0.557f, 0.306f};

Color Mix(const Color& a, const Color& b, float t) {
    return Color::Lerp(a, b, std::clamp(t, 0.0f, 1.0f));
}
Color Times(const Color& c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

void SetVec3(unsigned program, const char* name, const Vector3& v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}
void SetColour(unsigned program, const char* name, const Color& c) {
    glUniform3f(glGetUniformLocation(program, name), c.r, c.g, c.b);
}
void SetMat(unsigned program, const char* name, const Mat4& m) {
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, m.m.data());
}

bool IsEffect(const std::string& material) {
    return material == "effect";
}

// Makes a mesh's buffers, with the per-instance attributes read from `instances`.
void Upload(const MeshData& data, GpuMesh& m, unsigned instances) {
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, nx)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<int>(data.indices.size());
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    for (GLuint a = 2; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
}

void Release(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    m = {};
}

// Points the bound mesh's instance attributes at `count` instances sent to the bound buffer.
void SendInstances(const void* items, size_t count, size_t itemSize, size_t modelAt, size_t colourAt,
                   size_t paramsAt) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * itemSize), items, GL_STREAM_DRAW);
    const auto stride = static_cast<GLsizei>(itemSize);
    for (GLuint col = 0; col < 4; ++col)
        glVertexAttribPointer(2 + col, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(modelAt + col * 4 * sizeof(float)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(colourAt));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(paramsAt));
}

size_t Signature(const eng::TerrainCollider& field) {
    size_t h = std::hash<int>()(field.samples());
    auto mix = [&h](float v) { h = h * 1099511628211ull ^ std::hash<float>()(v); };
    for (float v : {field.size.x, field.size.z, field.center.x, field.center.y, field.center.z})
        mix(v);
    for (float v : field.heights)
        mix(v);
    return h;
}

}  // namespace

Lighting Lighting::At(float hours, float light) {
    Lighting l;
    light = std::clamp(light, 0.0f, 1.0f);
    const float a = (eng::SkyTimeOfDay::WrapHours(hours) - 6.0f) / 12.0f * std::numbers::pi_v<float>;
    const float elevation = std::sin(a);
    if (elevation > 0.02f) {
        // The sun crosses from east (+x) to west, leaning south (-z): the driving camera mostly looks
        // north from behind the truck, so the faces it sees are lit and shadows fall ahead.
        l.toSun = Vector3(std::cos(a) * 0.8f, std::max(elevation, 0.15f), -0.45f).normalized();
        const Color low{1.0f, 0.55f, 0.3f, 1}, high{1.0f, 0.96f, 0.88f, 1};
        l.sun = Times(Mix(low, high, elevation * 2.0f), 0.25f + 0.9f * light);
    } else {
        l.toSun = Vector3(-0.3f, 0.85f, -0.4f).normalized();  // the moon
        l.sun = Color(0.10f, 0.12f, 0.2f, 1);
    }
    const Color nightSky{0.02f, 0.03f, 0.07f, 1}, daySky{0.26f, 0.5f, 0.86f, 1};
    const Color nightHorizon{0.05f, 0.06f, 0.11f, 1}, dayHorizon{0.74f, 0.84f, 0.94f, 1};
    l.zenith = Mix(nightSky, daySky, light);
    l.horizon = Mix(nightHorizon, dayHorizon, light);
    // Dawn and dusk warm the horizon.
    const float low = light * std::clamp(1.0f - std::fabs(elevation) * 3.0f, 0.0f, 1.0f);
    l.horizon = Mix(l.horizon, Color(0.95f, 0.6f, 0.4f, 1), low * 0.6f);
    l.ambientSky = Times(Mix(Color(0.05f, 0.06f, 0.12f, 1), Color(0.46f, 0.52f, 0.62f, 1), light), 1.0f);
    l.ambientGround = Times(Mix(Color(0.03f, 0.03f, 0.04f, 1), Color(0.3f, 0.28f, 0.22f, 1), light), 1.0f);
    l.fogDensity = 0.0045f;
    l.headlights = std::clamp(1.0f - light * 2.5f, 0.0f, 1.0f);
    return l;
}

WorldRenderer::~WorldRenderer() {
    if (!glReady_) return;
    for (ShapeMesh& m : meshes_)
        Release(m);
    for (auto& [field, terrain] : terrainMeshes_)
        Release(terrain.mesh);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteVertexArrays(1, &skyVao_);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTexture_);
    glDeleteProgram(program_);
    glDeleteProgram(shadowProgram_);
    glDeleteProgram(skyProgram_);
}

bool WorldRenderer::MakeGl() {
    if (glReady_) return true;
    if (glFailed_) return false;
    std::string error;
    program_ = LinkProgram(shaders::kWorldVertex, shaders::kWorldFragment, error);
    if (program_) shadowProgram_ = LinkProgram(shaders::kShadowVertex, shaders::kShadowFragment, error);
    if (shadowProgram_) skyProgram_ = LinkProgram(shaders::kSkyVertex, shaders::kSkyFragment, error);
    if (!skyProgram_) {
        std::fprintf(stderr, "truckgame: the world cannot be drawn: %s\n", error.c_str());
        glFailed_ = true;
        return false;
    }
    glGenBuffers(1, &instanceVbo_);
    for (int s = 0; s < kShapeCount; ++s)
        Upload(BuildShape(static_cast<Shape>(s)), meshes_[static_cast<size_t>(s)], instanceVbo_);
    glGenVertexArrays(1, &skyVao_);

    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glReady_ = true;
    return true;
}

namespace {

// The object carrying the body a renderer belongs to: its own, else its parent's (a truck's body mesh).
const eng::GameObject* BodyObject(const eng::GameObject& go) {
    if (go.GetComponent<eng::Rigidbody>()) return &go;
    const eng::Transform* parent = go.transform().parent();
    return parent && parent->gameObject().GetComponent<eng::Rigidbody>() ? &parent->gameObject() : nullptr;
}

bool RollsOnWheelObjects(const eng::GameObject& go) {
    const eng::GameObject* body = BodyObject(go);
    if (!body) return false;
    for (const eng::Transform* child : body->transform().children()) {
        const eng::GameObject& c = child->gameObject();
        if (c.activeInHierarchy() && c.GetComponent<eng::VehicleWheel>()) return true;
    }
    return false;
}

}  // namespace

Placement WorldRenderer::PlacementOf(const eng::MeshRenderer& renderer) {
    const eng::Transform& t = renderer.transform();
    const Model& model = ModelFor(renderer.mesh);
    Placement p;
    p.size = Vector3::Scale(renderer.size, t.lossyScale());
    p.position = t.position();
    p.rotation = t.rotation();
    if (const auto* wheel = renderer.GetComponent<eng::VehicleWheel>()) {
        // The wheel object sits at the top of the suspension's travel; the wheel hangs below it
        // by what the spring has not taken up.
        const eng::Transform* parent = t.parent();
        const Vector3 up = parent ? parent->up() : Vector3::up();
        const float travel = std::max(wheel->suspensionTravel, 0.0f);
        const float hang =
            wheel->grounded() ? travel - std::clamp(wheel->compression(), 0.0f, travel) : travel;
        p.position = p.position - up * hang;
    }
    if (model.standsOnOrigin) p.position = p.position + (p.rotation * Vector3::up()) * (p.size.y * 0.5f);
    p.ownWheels = RollsOnWheelObjects(renderer.gameObject());
    return p;
}

void WorldRenderer::AddRenderer(const eng::MeshRenderer& renderer) {
    const Model& model = ModelFor(renderer.mesh);
    const eng::Material& material = renderer.displayedMaterial();
    const Surface surface = SurfaceFor(material.name, material.mainTexture.name());
    const bool effect = IsEffect(material.name);
    const Placement where = PlacementOf(renderer);
    const Vector3 size = where.size;
    const Mat4 world = Mat4::TRS(where.position, where.rotation, {1, 1, 1});
    const Vector3 ref = model.referenceSize;
    const Mat4 fit = Mat4::Scale(
        {ref.x != 0 ? size.x / ref.x : 0, ref.y != 0 ? size.y / ref.y : 0, ref.z != 0 ? size.z / ref.z : 0});
    const Mat4 placed = world * fit;
    const auto* field = renderer.mesh == "terrain" ? renderer.GetComponent<eng::TerrainCollider>() : nullptr;
    const auto* filter = renderer.mesh == "generated" ? renderer.GetComponent<eng::MeshFilter>() : nullptr;
    if (field || filter) {
        // Ground shaped by the height field beside it, in the field's own metres; or geometry
        // the game made, in its object's own metres.
        const eng::Transform& t = renderer.transform();
        TerrainDraw draw;
        draw.field = field;
        draw.filter = filter;
        const Mat4 m = Mat4::TRS(t.position(), t.rotation(), t.lossyScale());
        std::copy(m.m.begin(), m.m.end(), draw.instance.model);
        const Color c = material.color;
        draw.instance.colour[0] = c.r;
        draw.instance.colour[1] = c.g;
        draw.instance.colour[2] = c.b;
        draw.instance.colour[3] = 1;
        draw.instance.params[0] = static_cast<float>(surface);
        draw.instance.params[2] = material.mainTextureOffset.x;
        draw.instance.params[3] = material.mainTextureOffset.y;
        terrains_.push_back(draw);
        return;
    }
    for (const Part& part : model.parts) {
        if (part.wheel && where.ownWheels) continue;
        const Mat4 m = placed * Mat4::TRS(part.centre, Quaternion::Euler(part.euler), part.size);
        Instance inst{};
        std::copy(m.m.begin(), m.m.end(), inst.model);
        Color c = part.ownColour ? part.colour : Times(material.color, part.shade);
        if (!part.ownColour) c.a = material.color.a;
        if (effect) c.a = std::min(c.a, 0.8f);
        inst.colour[0] = c.r;
        inst.colour[1] = c.g;
        inst.colour[2] = c.b;
        inst.colour[3] = c.a;
        const Surface s = part.ownColour || part.surface != Surface::Plain ? part.surface : surface;
        inst.params[0] = static_cast<float>(s);
        inst.params[1] = part.emissive || effect ? 1.0f : 0.0f;
        inst.params[2] = material.mainTextureOffset.x;
        inst.params[3] = material.mainTextureOffset.y;
        auto& batch = c.a < 0.999f ? blended_ : opaque_;
        batch[static_cast<size_t>(part.shape)].items.push_back(inst);
    }
}

void WorldRenderer::Collect(const eng::Engine& engine) {
    for (auto& b : opaque_)
        b.items.clear();
    for (auto& b : blended_)
        b.items.clear();
    terrains_.clear();
    const eng::SkyTimeOfDay* sky = nullptr;
    for (const eng::Scene* scene : engine.loadedScenes()) {
        // Depth first in hierarchy order, skipping whole inactive branches (the levels not played).
        stack_.clear();
        const auto& roots = scene->rootObjects();
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
            if ((*it)->activeInHierarchy()) stack_.push_back(*it);
        }
        while (!stack_.empty()) {
            const eng::GameObject* go = stack_.back();
            stack_.pop_back();
            for (const auto& c : go->components()) {
                if (!c->isActiveAndEnabled()) continue;
                if (const auto* mesh = dynamic_cast<const eng::MeshRenderer*>(c.get())) {
                    AddRenderer(*mesh);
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
    hours_ = sky ? sky->timeOfDay : 12.0f;
    lightLevel_ = sky ? sky->LightLevel() : 1.0f;
    haveLamps_ = false;
    if (const eng::VehicleController* player = eng::VehicleController::Player();
        player && player->gameObject().activeInHierarchy()) {
        const eng::Transform& t = player->transform();
        // The truck's origin is on the road; its lamps sit in the bumper, 1.45 m up.
        const Vector3 front = t.position() + t.forward() * 3.1f + t.up() * 1.45f;
        lampPos_[0] = front + t.right() * 0.9f;
        lampPos_[1] = front - t.right() * 0.9f;
        lampDir_ = (t.forward() - t.up() * 0.2f).normalized();
        haveLamps_ = true;
    }
}

bool WorldRenderer::FindView(const eng::Engine& engine, float aspect) {
    if (const eng::Camera* cam = eng::Camera::main()) {
        const eng::Transform& t = cam->transform();
        eye_ = t.position();
        fov_ = cam->fieldOfView > 1 ? cam->fieldOfView : 60.0f;
        view_ = Mat4::View(eye_, t.rotation());
        // The shadow follows what the camera looks at, a little ahead of the lens.
        focus_ = eye_ + t.forward() * 18.0f;
        focus_.y = 0;
        hasView_ = true;
        viewSceneLoads_ = engine.sceneLoadCount();
    } else if (!(hasView_ && viewSceneLoads_ == engine.sceneLoadCount())) {
        // Cut scenes switch the driving camera off and play where it last looked; anything else
        // has nothing to look from.
        hasView_ = false;
    }
    projection_ = Mat4::Perspective(fov_, aspect, kNear, kFar);
    viewProjection_ = projection_ * view_;
    return hasView_;
}

void WorldRenderer::DrawBatches(unsigned program, bool shadowPass, bool blended) {
    auto& batches = blended ? blended_ : opaque_;
    (void)program;
    for (int s = 0; s < kShapeCount; ++s) {
        const auto& items = batches[static_cast<size_t>(s)].items;
        if (items.empty()) continue;
        const ShapeMesh& mesh = meshes_[static_cast<size_t>(s)];
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        SendInstances(items.data(), items.size(), sizeof(Instance), offsetof(Instance, model),
                      offsetof(Instance, colour), offsetof(Instance, params));
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(items.size()));
        ++drawCalls_;
        triangles_ += static_cast<long long>(mesh.indexCount / 3) * static_cast<long long>(items.size());
        if (!shadowPass) instanceCount_ += static_cast<int>(items.size());
    }
    glBindVertexArray(0);
}

void WorldRenderer::PrepareTerrains() {
    for (auto& [field, terrain] : terrainMeshes_)
        terrain.used = false;
    for (TerrainDraw& draw : terrains_) {
        TerrainMesh& terrain =
            terrainMeshes_[draw.field ? static_cast<const void*>(draw.field) : static_cast<const void*>(draw.filter)];
        const size_t signature = draw.field ? Signature(*draw.field) : draw.filter->version() + 1;
        if (!terrain.mesh.vao || terrain.signature != signature) {
            if (terrain.mesh.vao) Release(terrain.mesh);
            if (draw.field) {
                Upload(BuildTerrain(draw.field->size, draw.field->samples(), draw.field->heights,
                                    draw.field->center),
                       terrain.mesh, instanceVbo_);
            } else {
                MeshData data;
                const auto& f = *draw.filter;
                data.vertices.reserve(f.positions.size());
                for (size_t i = 0; i < f.positions.size(); ++i) {
                    const Vector3 n = i < f.normals.size() ? f.normals[i] : Vector3::up();
                    data.vertices.push_back({f.positions[i].x, f.positions[i].y, f.positions[i].z, n.x, n.y, n.z});
                }
                data.indices = f.indices;
                Upload(data, terrain.mesh, instanceVbo_);
            }
            terrain.signature = signature;
        }
        terrain.used = true;
        draw.mesh = &terrain;
    }
    // Fields gone from the scenes take their meshes with them.
    for (auto it = terrainMeshes_.begin(); it != terrainMeshes_.end();) {
        if (it->second.used) {
            ++it;
        } else {
            Release(it->second.mesh);
            it = terrainMeshes_.erase(it);
        }
    }
}

void WorldRenderer::DrawTerrains(bool shadowPass) {
    for (const TerrainDraw& draw : terrains_) {
        const ShapeMesh& mesh = draw.mesh->mesh;
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        SendInstances(&draw.instance, 1, sizeof(Instance), offsetof(Instance, model),
                      offsetof(Instance, colour), offsetof(Instance, params));
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, 1);
        ++drawCalls_;
        triangles_ += mesh.indexCount / 3;
        if (!shadowPass) ++instanceCount_;
    }
    glBindVertexArray(0);
}

void WorldRenderer::DrawShadows(const Vector3& focus) {
    const Lighting light = Lighting::At(hours_, lightLevel_);
    const Vector3 from = focus + light.toSun * 150.0f;
    const Quaternion look = Quaternion::LookRotation(
        light.toSun * -1.0f, std::fabs(light.toSun.y) > 0.99f ? Vector3::forward() : Vector3::up());
    lightViewProjection_ = Mat4::Ortho(kShadowHalf, kShadowHalf, 1.0f, 400.0f) * Mat4::View(from, look);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(shadowProgram_);
    SetMat(shadowProgram_, "uViewProj", lightViewProjection_);
    DrawBatches(shadowProgram_, true, false);
    DrawTerrains(true);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void WorldRenderer::Draw(Painter& painter, const eng::Engine& engine) {
    drawCalls_ = 0;
    triangles_ = 0;
    instanceCount_ = 0;
    width_ = static_cast<float>(std::max(1, painter.width()));
    height_ = static_cast<float>(std::max(1, painter.height()));
    Collect(engine);
    painter.Flush();
    painter.BindTarget();  // and its context current, before any GL object is made
    const bool view = FindView(engine, width_ / height_);
    const Lighting light = Lighting::At(hours_, lightLevel_);
    if (!view || !MakeGl()) {
        std::shared_ptr<eng::Material> ground = eng::MaterialLibrary::Find("ground");
        const float k = 0.25f + 0.75f * std::clamp(lightLevel_, 0.0f, 1.0f);
        painter.Clear(Times(ground ? ground->color : kGroundColour, k));
        return;
    }
    PrepareTerrains();
    DrawShadows(focus_);

    painter.BindTarget();
    glClearColor(light.horizon.r, light.horizon.g, light.horizon.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);

    // Sky behind everything.
    glDisable(GL_DEPTH_TEST);
    glUseProgram(skyProgram_);
    SetMat(skyProgram_, "uInverseViewProj", viewProjection_.Inverse());
    SetColour(skyProgram_, "uZenith", light.zenith);
    SetColour(skyProgram_, "uHorizon", light.horizon);
    SetVec3(skyProgram_, "uToSun", light.toSun);
    SetColour(skyProgram_, "uSun", light.sun);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    ++triangles_;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glUseProgram(program_);
    SetMat(program_, "uViewProj", viewProjection_);
    SetMat(program_, "uLightViewProj", lightViewProjection_);
    SetVec3(program_, "uEye", eye_);
    SetVec3(program_, "uToSun", light.toSun);
    SetColour(program_, "uSun", light.sun);
    SetColour(program_, "uAmbientSky", light.ambientSky);
    SetColour(program_, "uAmbientGround", light.ambientGround);
    SetColour(program_, "uFog", light.horizon);
    glUniform1f(glGetUniformLocation(program_, "uFogDensity"), light.fogDensity);
    glUniform1f(glGetUniformLocation(program_, "uTime"), static_cast<float>(engine.time().time));
    const float lamps = haveLamps_ ? light.headlights : 0.0f;
    glUniform1f(glGetUniformLocation(program_, "uLamps"), lamps);
    const float lampPos[6] = {lampPos_[0].x, lampPos_[0].y, lampPos_[0].z,
                              lampPos_[1].x, lampPos_[1].y, lampPos_[1].z};
    glUniform3fv(glGetUniformLocation(program_, "uLampPos"), 2, lampPos);
    SetVec3(program_, "uLampDir", lampDir_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glUniform1i(glGetUniformLocation(program_, "uShadow"), 1);
    DrawBatches(program_, false, false);
    DrawTerrains(false);

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawBatches(program_, false, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    Stats().drawCalls += drawCalls_;
    Stats().triangles += triangles_;
}

bool WorldRenderer::WorldToScreen(const Vector3& world, Point& out) const {
    const auto clip = viewProjection_.Apply(world);
    if (clip[3] <= 1e-5f) return false;
    out.x = (clip[0] / clip[3] * 0.5f + 0.5f) * width_;
    out.y = (0.5f - clip[1] / clip[3] * 0.5f) * height_;
    return true;
}

Point WorldRenderer::WorldToScreen(const Vector3& world) const {
    Point p{-1e6f, -1e6f};
    WorldToScreen(world, p);
    return p;
}

}  // namespace render
