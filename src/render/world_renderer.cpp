/*
 * Draws a list of models, particles, terrains and meshes with OpenGL, lit by the hour and the
 * light level. Draw runs the frame: it finds the view, sorts instances into opaque and blended
 * batches, brings the kept meshes up to date, and then renders the shadow map, the solid world,
 * the sky and the translucent things, in that order. When the scale is below one the picture goes
 * to a smaller framebuffer, which Compose stretches over the painter's target. One instance buffer
 * serves each draw call in turn, and GL objects are made on the first frame that has a view, with
 * the painter's context current.
 */
#include "render/world_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "render/gl.h"
#include "render/gl_context.h"
#include "render/shader.h"
#include "render/world_shaders.h"

namespace render {

namespace {

using eng::Color;
using eng::Quaternion;
using eng::Vector3;

constexpr float kShadowHalf = 45.0f;  // metres of world the shadow map covers around the focus
constexpr float kNear = 0.3f, kFar = 1200.0f;
// Both the number of lamps SetLamps keeps and the length of the arrays it uploads, so it has to
// agree with the array sizes in the shader.
constexpr int kMaxLamps = 4;
// The baked surface noise: texels a side, and noise cells it spans before it repeats.
constexpr int kNoiseSize = 256, kNoisePeriod = 32;

// The clamp lets callers pass a factor beyond 1, as Lighting::At does with twice the sun's
// elevation.
Color Mix(const Color& a, const Color& b, float t) {
    return Color::Lerp(a, b, std::clamp(t, 0.0f, 1.0f));
}
// Alpha stays as it is: shading a part darker must not make it translucent and move it to the
// blended batch.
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

// Brings an hour into 0 up to but not including 24, so -1 becomes 23 and 25 becomes 1. The last
// test is for rounding: a tiny negative remainder plus 24 can come out as exactly 24. Infinity and
// NaN count as midnight.
float WrapHours(float hours) {
    if (!std::isfinite(hours)) return 0;
    float h = std::fmod(hours, 24.0f);
    if (h < 0) h += 24.0f;
    return h >= 24.0f ? 0.0f : h;
}

void Fill(float (&out)[4], const Color& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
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
    // The vertex array records the index buffer bound while it is itself bound, so this has to
    // come before the unbinding below.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<int>(data.indices.size());
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    // Locations 2 to 5 take the model matrix's columns, 6 the colour and 7 the parameters, each
    // stepping once per instance. Their pointers are left to SendInstances, which sets them before
    // each draw.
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
    // Clearing the names keeps deleted ones from being used again; Kept tells by a zero vao that a
    // mesh has to be uploaded.
    m = {};
}

// Points the bound mesh's instance attributes at `count` instances sent to the bound buffer.
void SendInstances(const void* items, size_t count, size_t itemSize, size_t modelAt, size_t colourAt,
                   size_t paramsAt) {
    // Replaces the whole store, so one buffer can serve draw after draw: commands already issued
    // still read the contents they were issued with.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * itemSize), items, GL_STREAM_DRAW);
    const auto stride = static_cast<GLsizei>(itemSize);
    // A matrix attribute fills four locations, one column of 16 bytes each, at 0, 16, 32 and 48
    // bytes from the model's offset.
    for (GLuint col = 0; col < 4; ++col)
        glVertexAttribPointer(2 + col, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(modelAt + col * 4 * sizeof(float)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(colourAt));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(paramsAt));
}

// The lamps nearest the eye, up to what the shader holds, at `night` strength (0 by day).
void SetLamps(unsigned program, const DrawList& list, const Vector3& eye, float night) {
    std::array<const Lamp*, kMaxLamps> chosen{};
    std::array<float, kMaxLamps> distance{};
    int count = 0;
    for (const Lamp& lamp : list.lamps) {
        const float d = (lamp.position - eye).sqrMagnitude();
        // While there is room a lamp takes the next free place; once full, the value kMaxLamps
        // means it has to beat the farthest one kept. With squared distances 1, 4, 9 and 16 held,
        // a lamp at 2 drops the 16 and shifts 9 and 4 along, leaving 1, 2, 4 and 9. On a tie the
        // earlier lamp stays ahead.
        int at = count < kMaxLamps ? count++ : kMaxLamps;
        if (at == kMaxLamps) {
            if (d >= distance[kMaxLamps - 1]) continue;
            at = kMaxLamps - 1;
        }
        // Kept sorted nearest first.
        while (at > 0 && distance[static_cast<size_t>(at - 1)] > d) {
            chosen[static_cast<size_t>(at)] = chosen[static_cast<size_t>(at - 1)];
            distance[static_cast<size_t>(at)] = distance[static_cast<size_t>(at - 1)];
            --at;
        }
        chosen[static_cast<size_t>(at)] = &lamp;
        distance[static_cast<size_t>(at)] = d;
    }
    float pos[3 * kMaxLamps] = {}, dir[3 * kMaxLamps] = {}, colour[3 * kMaxLamps] = {},
                  cone[2 * kMaxLamps] = {};
    for (int i = 0; i < count; ++i) {
        const Lamp& l = *chosen[static_cast<size_t>(i)];
        const Vector3 d = l.direction.normalized();
        const auto k = static_cast<size_t>(i);
        pos[3 * k] = l.position.x, pos[3 * k + 1] = l.position.y, pos[3 * k + 2] = l.position.z;
        dir[3 * k] = d.x, dir[3 * k + 1] = d.y, dir[3 * k + 2] = d.z;
        colour[3 * k] = l.colour.r * l.intensity, colour[3 * k + 1] = l.colour.g * l.intensity,
                   colour[3 * k + 2] = l.colour.b * l.intensity;
        // The inner cosine is held a little above the outer one, so the soft edge of the cone
        // never has zero width, even for a lamp that gives both the same.
        cone[2 * k] = l.outerCos, cone[2 * k + 1] = std::max(l.innerCos, l.outerCos + 1e-3f);
    }
    // By day the count is 0 whatever lamps are listed; the arrays still go up, with zeros in their
    // unused places.
    glUniform1i(glGetUniformLocation(program, "uLampCount"), night > 0 ? count : 0);
    glUniform1f(glGetUniformLocation(program, "uLamps"), night);
    glUniform3fv(glGetUniformLocation(program, "uLampPos"), kMaxLamps, pos);
    glUniform3fv(glGetUniformLocation(program, "uLampDir"), kMaxLamps, dir);
    glUniform3fv(glGetUniformLocation(program, "uLampColour"), kMaxLamps, colour);
    glUniform2fv(glGetUniformLocation(program, "uLampCone"), kMaxLamps, cone);
}

}  // namespace

// Samples the noise at texel centres: 256 texels over 32 cells makes 8 texels a cell, with the
// first at 0.0625. Each texel has two bytes, the three-octave blend first and the plain first
// octave second. Both size and period must be above zero, as one divides and the other is a
// modulus.
NoiseTexture BakeNoise(int size, int period) {
    // The same hash and smooth value noise the surfaces were once computed with per pixel, made to
    // tile: lattice points wrap at the period of each octave.
    auto hash = [](int x, int y) {
        // Done in double because the product runs to tens of thousands, where a float keeps only
        // about 1/256 of a unit and the fraction would turn coarse.
        const double v =
            std::sin(static_cast<double>(x) * 127.1 + static_cast<double>(y) * 311.7) * 43758.5453;
        return static_cast<float>(v - std::floor(v));
    };
    auto noise = [&](float x, float y, int wrap) {
        const float fx = std::floor(x), fy = std::floor(y);
        const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        const float tx = x - fx, ty = y - fy;
        // Eases the blend so its slope is zero at the lattice points, which hides the cell edges:
        // 0.25 becomes about 0.156 and 0.5 stays 0.5.
        const float ux = tx * tx * (3 - 2 * tx), uy = ty * ty * (3 - 2 * ty);
        // The second modulus makes negative coordinates wrap as well: with 32 cells, 32 goes to 0
        // and -1 to 31.
        auto at = [&](int i, int j) { return hash(((i % wrap) + wrap) % wrap, ((j % wrap) + wrap) % wrap); };
        const float a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * ux;
        const float b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * ux;
        return a + (b - a) * uy;
    };
    NoiseTexture t;
    t.size = size;
    t.period = period;
    t.texels.resize(static_cast<size_t>(size) * static_cast<size_t>(size) * 2);
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            const float x =
                (static_cast<float>(i) + 0.5f) * static_cast<float>(period) / static_cast<float>(size);
            const float y =
                (static_cast<float>(j) + 0.5f) * static_cast<float>(period) / static_cast<float>(size);
            const float n = noise(x, y, period);
            // Coordinates and wrap double together from octave to octave, so each one still meets
            // itself at the edge of the texture. The weights add up to 1, which keeps the sum
            // within 0 to 1.
            const float f =
                0.5f * n + 0.3f * noise(x * 2, y * 2, period * 2) + 0.2f * noise(x * 4, y * 4, period * 4);
            const size_t k =
                (static_cast<size_t>(j) * static_cast<size_t>(size) + static_cast<size_t>(i)) * 2;
            t.texels[k] = static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
            t.texels[k + 1] = static_cast<uint8_t>(std::lround(std::clamp(n, 0.0f, 1.0f) * 255));
        }
    return t;
}

// The hour sets where the light comes from, and `light` how strong it is. The angle is 0 at 6, a
// quarter turn at 12 and a half turn at 18, so its sine is the sun's elevation: about 0.71 at 9, 1
// at noon and negative through the night.
Lighting Lighting::At(float hours, float light) {
    Lighting l;
    light = std::clamp(light, 0.0f, 1.0f);
    const float a = (WrapHours(hours) - 6.0f) / 12.0f * std::numbers::pi_v<float>;
    const float elevation = std::sin(a);
    // The sun takes over some five minutes after 6 and hands back to the moon as long before 18.
    if (elevation > 0.02f) {
        // The sun crosses from east (+x) to west, leaning south (-z): the driving camera mostly looks
        // north from behind the truck, so the faces it sees are lit and shadows fall ahead.
        l.toSun = Vector3(std::cos(a) * 0.8f, std::max(elevation, 0.15f), -0.45f).normalized();
        const Color low{1.0f, 0.55f, 0.3f, 1}, high{1.0f, 0.96f, 0.88f, 1};
        // Twice the elevation, clamped, reaches the full daytime colour at an elevation of 0.5,
        // which is 8 o'clock. The strength runs from 0.25 to 1.15 with the light level.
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
    // Off from a light level of 0.4 upwards, half strength at 0.2 and full at 0.
    l.headlights = std::clamp(1.0f - light * 2.5f, 0.0f, 1.0f);
    return l;
}

// The GL objects belong to this renderer, so their context has to be current when it is destroyed.
// Those not needed so far, such as the small framebuffer, still have the name 0, which GL ignores
// on deletion.
WorldRenderer::~WorldRenderer() {
    if (!glReady_) return;
    for (GpuMesh& m : meshes_)
        Release(m);
    for (auto& [id, kept] : kept_)
        Release(kept.mesh);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteVertexArrays(1, &skyVao_);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTexture_);
    glDeleteTextures(1, &noiseTexture_);
    glDeleteFramebuffers(1, &smallFbo_);
    glDeleteTextures(1, &smallColour_);
    glDeleteRenderbuffers(1, &smallDepth_);
    glDeleteProgram(composeProgram_);
    glDeleteProgram(program_);
    glDeleteProgram(shadowProgram_);
    glDeleteProgram(skyProgram_);
}

bool WorldRenderer::MakeShadowMap() {
    // The clamped size is the one remembered and compared, so a setting outside 64 to 4096 does
    // not rebuild the map on each frame.
    const int size = std::clamp(quality_.shadowSize, 64, 4096);
    if (shadowTexture_ && size == shadowSize_) return true;
    if (!shadowTexture_) glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling returns the result of a depth comparison rather than the depth, and with linear
    // filtering a blend of neighbouring results. OpenGL ES also needs this mode for a sized depth
    // texture to be used with a linear filter at all.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    // The framebuffer has depth and no colour, so colour output and reading are switched off.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    shadowSize_ = size;
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Makes no GL call, so it needs no context; the next Draw that reaches MakeShadowMap rebuilds the
// map if its size has changed. A scale set earlier is replaced by the new preset's full one.
void WorldRenderer::SetQuality(const Quality& quality) {
    quality_ = quality;
    scale_ = quality.renderScale;
}

void WorldRenderer::SetScale(float scale) {
    // The inner minimum keeps the lower bound from passing the upper, which std::clamp does not
    // allow. With a range of 0.3 to 0.5, a request for 0.8 gives 0.5.
    scale_ = std::clamp(scale, std::min(quality_.minScale, quality_.renderScale), quality_.renderScale);
}

void WorldRenderer::BindWorldTarget(Painter& painter, int& width, int& height) {
    width = std::max(1, painter.width());
    height = std::max(1, painter.height());
    // Remembered for Compose, which must stretch the picture just when it went to the small
    // framebuffer. A scale within a thousandth of 1 is drawn straight to the painter's target.
    small_ = scale_ < 0.999f;
    if (!small_) {
        painter.BindTarget();
        return;
    }
    // A 1280 by 720 target at scale 0.75 gives 960 by 540. At least one pixel a side remains,
    // since an attachment of zero size would leave the framebuffer incomplete.
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale_)));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale_)));
    // Storage is made again only when the rounded size changes, and the GL names are reused, so a
    // steady scale costs nothing here.
    if (!smallFbo_ || w != smallW_ || h != smallH_) {
        if (!smallFbo_) {
            glGenFramebuffers(1, &smallFbo_);
            glGenTextures(1, &smallColour_);
            glGenRenderbuffers(1, &smallDepth_);
        }
        glBindTexture(GL_TEXTURE_2D, smallColour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, smallDepth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, smallFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, smallColour_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, smallDepth_);
        smallW_ = w;
        smallH_ = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, smallFbo_);
    glViewport(0, 0, w, h);
    width = w;
    height = h;
}

void WorldRenderer::Compose(Painter& painter) {
    if (!small_) return;
    // The smaller picture stretched over the whole target, smoothly; the interface comes after, sharp.
    painter.BindTarget();
    glDisable(GL_DEPTH_TEST);
    // The translucent pass leaves blending on; the stretched picture has to replace what the
    // target holds, not mix with it.
    glDisable(GL_BLEND);
    glUseProgram(composeProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, smallColour_);
    glUniform1i(glGetUniformLocation(composeProgram_, "uPicture"), 0);
    // This vertex array has no attributes enabled: a single triangle is drawn from three vertices
    // that read no buffer.
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    ++drawCalls_;
    ++triangles_;
}

// Builds the GL objects once, with a context already current. A failure is remembered, so later
// frames go straight to the flat background instead of compiling again.
bool WorldRenderer::MakeGl() {
    if (glReady_) return true;
    if (glFailed_) return false;
    std::string error;
    program_ = LinkProgram(shaders::kWorldVertex, shaders::kWorldFragment, error);
    // Each link is tried only if the one before worked, so a zero sky program stands for a failure
    // of any of the three, and `error` still holds the log of the one that failed.
    if (program_) shadowProgram_ = LinkProgram(shaders::kShadowVertex, shaders::kShadowFragment, error);
    if (shadowProgram_) skyProgram_ = LinkProgram(shaders::kSkyVertex, shaders::kSkyFragment, error);
    if (!skyProgram_) {
        failure_ = "the world cannot be drawn: " + error;
        glFailed_ = true;
        return false;
    }
    // Has to exist before the shapes are uploaded, since each Upload binds it.
    glGenBuffers(1, &instanceVbo_);
    for (int s = 0; s < kShapeCount; ++s)
        Upload(BuildShape(static_cast<Shape>(s)), meshes_[static_cast<size_t>(s)], instanceVbo_);
    glGenVertexArrays(1, &skyVao_);

    const NoiseTexture baked = BakeNoise(kNoiseSize, kNoisePeriod);
    glGenTextures(1, &noiseTexture_);
    glBindTexture(GL_TEXTURE_2D, noiseTexture_);
    // Rows are packed two bytes a texel with no padding; the default alignment of 4 would misread
    // the rows of a texture with an odd width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, baked.size, baked.size, 0, GL_RG, GL_UNSIGNED_BYTE,
                 baked.texels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    composeProgram_ = LinkProgram(shaders::kComposeVertex, shaders::kComposeFragment, error);
    if (!composeProgram_ || !MakeShadowMap()) {
        failure_ = "the world cannot be drawn: " + error;
        glFailed_ = true;
        return false;
    }
    glReady_ = true;
    return true;
}

// Adds each part of a model to the batch of its shape. Parts are laid out at the model's reference
// size, so dividing by it first lets the world matrix set the final size: a part 1 wide in a model
// 2 wide, placed 4 wide, comes out 2 wide. A zero reference axis flattens the model instead of
// dividing by zero.
void WorldRenderer::AddModel(const ModelDraw& draw) {
    const Model& model = ModelAt(draw.model);
    const Vector3 ref = model.referenceSize;
    const Mat4 placed = draw.world * Mat4::Scale({ref.x != 0 ? 1 / ref.x : 0, ref.y != 0 ? 1 / ref.y : 0,
                                                  ref.z != 0 ? 1 / ref.z : 0});
    const bool glow = draw.look.surface == Surface::Glow;
    for (const Part& part : model.parts) {
        const Mat4 m = placed * Mat4::TRS(part.centre, Quaternion::Euler(part.euler), part.size);
        Instance inst{};
        std::copy(m.m.begin(), m.m.end(), inst.model);
        Color c = part.ownColour ? part.colour : Times(draw.look.colour, part.shade);
        if (!part.ownColour) c.a = draw.look.colour.a;
        // The cap at 0.8 lies below the 0.999 limit further down, so glowing parts go to the
        // blended batch and cast no shadow.
        if (glow) c.a = std::min(c.a, 0.8f);
        Fill(inst.colour, c);
        // A part with its own colour, or with a surface other than plain, keeps its surface; the
        // rest take the one from the look.
        const Surface s = part.ownColour || part.surface != Surface::Plain ? part.surface : draw.look.surface;
        inst.params[0] = static_cast<float>(s);
        inst.params[1] = part.emissive || glow ? 1.0f : 0.0f;
        inst.params[2] = draw.look.offsetX;
        inst.params[3] = draw.look.offsetY;
        auto& batch = c.a < 0.999f ? blended_ : opaque_;
        batch[static_cast<size_t>(part.shape)].items.push_back(inst);
    }
}

void WorldRenderer::AddParticles(const DrawList& list) {
    // Squares turned to face the lens, each lit by itself.
    for (const Particle& p : list.particles) {
        // Uses the rotation FindView stored, so Draw has to call that before Collect.
        const Mat4 m = Mat4::TRS(p.position, eyeRotation_, {p.size, p.size, p.size});
        Instance inst{};
        std::copy(m.m.begin(), m.m.end(), inst.model);
        Fill(inst.colour, p.colour);
        inst.params[0] = static_cast<float>(Surface::Plain);
        inst.params[1] = 1;
        auto& batch = p.colour.a < 0.999f ? blended_ : opaque_;
        batch[static_cast<size_t>(Shape::Quad)].items.push_back(inst);
    }
}

void WorldRenderer::Collect(const DrawList& list) {
    for (auto& b : opaque_)
        b.items.clear();
    for (auto& b : blended_)
        b.items.clear();
    for (const ModelDraw& draw : list.models)
        AddModel(draw);
    AddParticles(list);
    // Kept because both Draw and DrawShadows compute the lighting from them, and the two must
    // agree.
    hours_ = list.hours;
    lightLevel_ = list.lightLevel;
}

// Without a view in the list the last camera stays, and only the projection follows the new
// aspect. A field of view of 1 or less falls back to 60.
void WorldRenderer::FindView(const DrawList& list, float aspect) {
    hasView_ = list.view.has;
    if (hasView_) {
        eye_ = list.view.eye;
        eyeRotation_ = list.view.rotation;
        fov_ = list.view.fieldOfView > 1 ? list.view.fieldOfView : 60.0f;
        view_ = Mat4::View(eye_, eyeRotation_);
        // The shadow follows what the camera looks at, a little ahead of the lens.
        focus_ = eye_ + (eyeRotation_ * Vector3::forward()) * 18.0f;
        // Held at height 0 so the shadowed area does not rise or sink as the camera pitches.
        focus_.y = 0;
    }
    projection_ = Mat4::Perspective(fov_, aspect, kNear, kFar);
    viewProjection_ = projection_ * view_;
}

// Draws each shape that has instances with one instanced call. Draw calls and triangles count in
// both passes, instances only outside the shadow pass, so a thing with a shadow is counted once. A
// mesh of 36 indices with 50 instances adds 600 triangles.
void WorldRenderer::DrawBatches(bool shadowPass, bool blended) {
    auto& batches = blended ? blended_ : opaque_;
    for (int s = 0; s < kShapeCount; ++s) {
        const auto& items = batches[static_cast<size_t>(s)].items;
        if (items.empty()) continue;
        const GpuMesh& mesh = meshes_[static_cast<size_t>(s)];
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        SendInstances(items.data(), items.size(), sizeof(Instance), offsetof(Instance, model),
                      offsetof(Instance, colour), offsetof(Instance, params));
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(items.size()));
        ++drawCalls_;
        triangles_ += static_cast<long long>(mesh.indexCount / 3) * static_cast<long long>(items.size());
        if (!shadowPass) instanceCount_ += static_cast<int>(items.size());
    }
    glBindVertexArray(0);
}

// Returns the GPU mesh for an id, calling `make` only when the id is new or its version has
// changed, so changed data needs a new version to show. Terrains and meshes share these ids. The
// OwnDraw entries point at the result, so adding other ids must not move the entries of kept_.
const GpuMesh& WorldRenderer::Kept(uint64_t id, uint64_t version, const std::function<MeshData()>& make) {
    KeptMesh& kept = kept_[id];
    if (!kept.mesh.vao || kept.version != version) {
        if (kept.mesh.vao) Release(kept.mesh);
        Upload(make(), kept.mesh, instanceVbo_);
        kept.version = version;
    }
    kept.used = true;
    return kept.mesh;
}

void WorldRenderer::PrepareMeshes(const DrawList& list) {
    own_.clear();
    // Each mesh starts the frame unmarked, Kept marks those the list asks for, and the sweep at
    // the end deletes the rest.
    for (auto& [id, kept] : kept_)
        kept.used = false;
    auto add = [this](const GpuMesh& mesh, const Mat4& world, const Look& look) {
        OwnDraw draw;
        draw.mesh = &mesh;
        std::copy(world.m.begin(), world.m.end(), draw.instance.model);
        Color c = look.colour;
        if (look.surface == Surface::Glow) c.a = std::min(c.a, 0.8f);
        Fill(draw.instance.colour, c);
        draw.instance.params[0] = static_cast<float>(look.surface);
        draw.instance.params[1] = look.surface == Surface::Glow ? 1.0f : 0.0f;
        draw.instance.params[2] = look.offsetX;
        draw.instance.params[3] = look.offsetY;
        draw.blended = c.a < 0.999f;
        own_.push_back(draw);
    };
    for (const TerrainDraw& t : list.terrains) {
        const GpuMesh& mesh = Kept(t.id, t.version, [&t] {
            static const std::vector<float> none;
            return BuildTerrain(t.size, t.samples, t.heights ? *t.heights : none, t.centre);
        });
        add(mesh, t.world, t.look);
    }
    for (const MeshDraw& m : list.meshes) {
        // A null pointer becomes an empty mesh, which DrawOwn skips for having no indices.
        const GpuMesh& mesh = Kept(m.id, m.version, [&m] { return m.data ? *m.data : MeshData{}; });
        add(mesh, m.world, m.look);
    }
    // Meshes gone from the list go from the GPU.
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (it->second.used) {
            ++it;
        } else {
            Release(it->second.mesh);
            // Nothing in own_ points at an erased entry, as each mesh it refers to was marked this
            // frame.
            it = kept_.erase(it);
        }
    }
}

// These meshes are drawn one at a time, each with a single instance in the same layout as the
// batches, so the same shader programs serve both.
void WorldRenderer::DrawOwn(bool shadowPass, bool blended) {
    for (const OwnDraw& draw : own_) {
        if (draw.blended != blended || draw.mesh->indexCount == 0) continue;
        glBindVertexArray(draw.mesh->vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        SendInstances(&draw.instance, 1, sizeof(Instance), offsetof(Instance, model),
                      offsetof(Instance, colour), offsetof(Instance, params));
        glDrawElementsInstanced(GL_TRIANGLES, draw.mesh->indexCount, GL_UNSIGNED_INT, nullptr, 1);
        ++drawCalls_;
        triangles_ += draw.mesh->indexCount / 3;
        if (!shadowPass) ++instanceCount_;
    }
    glBindVertexArray(0);
}

void WorldRenderer::DrawShadows(const Vector3& focus) {
    const Lighting light = Lighting::At(hours_, lightLevel_);
    // Puts the light's viewpoint 150 back from the focus towards the sun, within the 1 to 400
    // depth range, so things standing between the two can cast shadows too.
    const Vector3 from = focus + light.toSun * 150.0f;
    // When the light is almost straight overhead, up would be parallel to the line of sight and
    // fix no orientation, so forward takes its place.
    const Quaternion look = Quaternion::LookRotation(
        light.toSun * -1.0f, std::fabs(light.toSun.y) > 0.99f ? Vector3::forward() : Vector3::up());
    lightViewProjection_ = Mat4::Ortho(kShadowHalf, kShadowHalf, 1.0f, 400.0f) * Mat4::View(from, look);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    // Clearing depth obeys the depth mask, so writing has to be on before the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths a little away from the light, more on steep faces, so lit surfaces
    // do not shadow themselves.
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(shadowProgram_);
    SetMat(shadowProgram_, "uViewProj", lightViewProjection_);
    DrawBatches(true, false);
    DrawOwn(true, false);
    // Left on, it would shift the depths of the world pass as well.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void WorldRenderer::Draw(Painter& painter, const DrawList& list) {
    drawCalls_ = 0;
    triangles_ = 0;
    instanceCount_ = 0;
    // The size of the full target, not of the scaled picture, so WorldToScreen gives positions
    // that fit the interface at any scale. At least 1 keeps the aspect finite.
    width_ = static_cast<float>(std::max(1, painter.width()));
    height_ = static_cast<float>(std::max(1, painter.height()));
    FindView(list, width_ / height_);
    Collect(list);
    // Sends out what the painter has queued before this renderer changes the GL state.
    painter.Flush();
    painter.BindTarget();  // and its context current, before any GL object is made
    const Lighting light = Lighting::At(hours_, lightLevel_);
    if (!hasView_ || !MakeGl()) {
        // With no camera or no working GL objects the frame is just the ground colour, at a
        // quarter of its strength in the dark and in full at light level 1.
        const float k = 0.25f + 0.75f * std::clamp(lightLevel_, 0.0f, 1.0f);
        painter.Clear(Times(list.ground, k));
        return;
    }
    PrepareMeshes(list);
    MakeShadowMap();
    // Comes before the world target is bound, as it changes the framebuffer and viewport, and it
    // computes the light matrix the world pass sends below.
    DrawShadows(focus_);

    int targetW = 0, targetH = 0;
    BindWorldTarget(painter, targetW, targetH);
    glClearColor(light.horizon.r, light.horizon.g, light.horizon.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);

    glEnable(GL_DEPTH_TEST);
    // The shadow pass left GL_LESS set. The sky lies at the same depth as the cleared buffer, so
    // equal depths have to pass for it to show.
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
    glUniform1f(glGetUniformLocation(program_, "uTime"), list.seconds);
    SetLamps(program_, list, eye_, light.headlights);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glUniform1i(glGetUniformLocation(program_, "uShadow"), 1);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, noiseTexture_);
    glUniform1i(glGetUniformLocation(program_, "uNoise"), 2);
    glUniform1f(glGetUniformLocation(program_, "uNoisePeriod"), static_cast<float>(kNoisePeriod));
    glUniform1i(glGetUniformLocation(program_, "uShadowTaps"), quality_.shadowTaps >= 4 ? 4 : 1);
    glUniform1f(glGetUniformLocation(program_, "uShadowTexel"), 1.0f / static_cast<float>(shadowSize_));
    DrawBatches(false, false);
    DrawOwn(false, false);

    // The sky where nothing else is: drawn after the solid world at the far plane, so the pixels the
    // world covers are never shaded twice.
    glDepthMask(GL_FALSE);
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

    // Uniforms belong to the program and keep their values, so those set for the solid pass still
    // hold here.
    glUseProgram(program_);
    glEnable(GL_BLEND);
    // Source alpha is added at full weight so an opaque target stays opaque: 0.5 over 1 gives 1,
    // where the colour's factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Translucent things are still hidden by solid ones but write no depth, so one drawn early
    // cannot cut out another behind it.
    glDepthMask(GL_FALSE);
    DrawBatches(false, true);
    DrawOwn(false, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    Compose(painter);
    Stats().drawCalls += drawCalls_;
    Stats().triangles += triangles_;
}

// False, with `out` untouched, for a point level with or behind the eye, where the division would
// mirror it or blow up. A point in front but outside the picture still succeeds, with coordinates
// beyond the target. On a target 1280 wide, a normalised x of 0.5 gives 960; y is flipped so that
// 0 is the top.
bool WorldRenderer::WorldToScreen(const Vector3& world, Point& out) const {
    const auto clip = viewProjection_.Apply(world);
    if (clip[3] <= 1e-5f) return false;
    out.x = (clip[0] / clip[3] * 0.5f + 0.5f) * width_;
    out.y = (0.5f - clip[1] / clip[3] * 0.5f) * height_;
    return true;
}

Point WorldRenderer::WorldToScreen(const Vector3& world) const {
    // Stays in place for a point behind the eye, so whatever is drawn there lands far outside the
    // target.
    Point p{-1e6f, -1e6f};
    WorldToScreen(world, p);
    return p;
}

}  // namespace render
