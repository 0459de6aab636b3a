/*
 * Draws flat shapes and text in pixel coordinates, with y running down, by collecting coloured
 * triangles and sending them to the GPU together. Shapes and glyphs share one program and one
 * atlas texture, so they go into the same batch in the order they were called. Flush empties the
 * batch, either by drawing it or, between BeginDigest and EndDigest, by hashing it. Whatever
 * changes the target's size, the atlas or the sample count has to flush first, because batched
 * vertices refer to the old state. Reading back flushes too, then turns GL's bottom-up rows the
 * right way.
 */
#include "render/painter.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/gl.h"
#include "render/gl_context.h"
#include "render/png_writer.h"
#include "render/shader.h"

namespace render {

namespace {

constexpr int kAtlasSize = 1024;
// Texels 0..1 of the atlas stay white: shapes sample them, so one program draws shapes and text.
constexpr float kWhiteUv = 1.0f / kAtlasSize;

// Maps pixels to clip space and turns y over. On a screen 800 wide, x = 200 becomes 200 / 800 * 2
// - 1 = -0.5, and y = 0 becomes 1, the top edge.
const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColour;
void main() {
    vUv = aUv;
    vColour = aColour;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The atlas has one channel, which scales alpha alone; the colour comes from the vertex. On the
// white texels the factor is 1 and the shape is solid.
const char* kFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColour;
uniform sampler2D uAtlas;
out vec4 outColour;
void main() {
    outColour = vec4(vColour.rgb, vColour.a * texture(uAtlas, vUv).r);
}
)";

uint8_t Channel(float v) {
    // Written as a negated test so that NaN ends up here as 0 too, and never reaches lround.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// Next code point of UTF-8 text; malformed bytes read as themselves.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    // Needs i < s.size(). It moves i on by at least one byte whatever it finds, so loops over a
    // text come to an end.
    const auto b = static_cast<unsigned char>(s[i++]);
    int extra = 0;
    uint32_t cp = b;
    if (b >= 0xF0 && b < 0xF8) {
        extra = 3;
        cp = b & 0x07u;
    } else if (b >= 0xE0) {
        extra = 2;
        cp = b & 0x0Fu;
    } else if (b >= 0xC0) {
        extra = 1;
        cp = b & 0x1Fu;
    }
    // A continuation byte with no lead before it stands for itself.
    if (b >= 0x80 && b < 0xC0) return b;
    for (int k = 0; k < extra; ++k) {
        // A sequence cut short gives the replacement character. i stays on the byte that broke it,
        // which is then read as the start of the next character.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        // Each further byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3Fu);
    }
    return cp;
}

}  // namespace

// Splits names such as "MiddleCenter": the row word is cut off the front, and what remains names
// the column. Anything not recognised stays at top or left, so "Lower" alone means bottom left.
void ParseAlignment(std::string_view name, HAlign& h, VAlign& v) {
    v = VAlign::Top;
    h = HAlign::Left;
    if (name.starts_with("Middle"))
        v = VAlign::Middle, name.remove_prefix(6);
    else if (name.starts_with("Lower"))
        v = VAlign::Bottom, name.remove_prefix(5);
    else if (name.starts_with("Upper"))
        name.remove_prefix(5);
    if (name == "Center")
        h = HAlign::Center;
    else if (name == "Right")
        h = HAlign::Right;
}

std::unique_ptr<Painter> Painter::Offscreen(int width, int height, std::string& error, int samples) {
    if (width <= 0 || height <= 0) {
        error = "an offscreen picture needs a positive size";
        return nullptr;
    }
    // The context has to be current before MakeGl makes its first GL call.
    if (!UseHeadlessContext(error)) return nullptr;
    std::unique_ptr<Painter> p(new Painter());
    p->width_ = width;
    p->height_ = height;
    p->offscreen_ = true;
    // Set before MakeGl, which builds the target with this count.
    p->samples_ = std::clamp(samples, 1, 16);
    if (!p->MakeGl(error)) return nullptr;
    return p;
}

// The window's context must be current already, as nothing here makes it so. A failure shows just
// as null; the text of the error is dropped.
std::unique_ptr<Painter> Painter::ForWindow(int width, int height) {
    std::unique_ptr<Painter> p(new Painter());
    p->width_ = width;
    p->height_ = height;
    std::string error;
    if (!p->MakeGl(error)) return nullptr;
    return p;
}

bool Painter::MakeGl(std::string& error) {
    program_ = LinkProgram(kVertex, kFragment, error);
    if (!program_) return false;
    screenUniform_ = glGetUniformLocation(program_, "uScreen");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    // glVertexAttribPointer records the buffer bound at that moment in the vertex array, so both
    // must be bound before the calls below. Flush then needs no more than the vertex array to find
    // its layout.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, u)));
    glEnableVertexAttribArray(2);
    // GL_TRUE scales the bytes 0..255 to 0..1 for the shader.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V),
                          reinterpret_cast<void*>(offsetof(V, r)));
    glBindVertexArray(0);

    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    // Linear rather than a mipmap filter: the texture has a single level and would count as
    // incomplete with GL's default.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    ResetAtlas();

    if (offscreen_ && !MakeTarget(error)) return false;
    BindTarget();
    return true;
}

bool Painter::MakeTarget(std::string& error) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // 1 is turned into 0, a plain buffer without multisampling. Larger counts are cut to what the
    // driver can do. Colour and depth must get the same number, or the framebuffer is not
    // complete.
    const GLsizei samples = samples_ > 1 ? std::min<GLint>(samples_, maxSamples) : 0;
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width_, height_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width_, height_);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "cannot make an offscreen framebuffer";
        return false;
    }
    // Samples cannot be read back directly, so Read first resolves them into this second,
    // single-sample framebuffer.
    glGenRenderbuffers(1, &resolveColour_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColour_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "cannot make an offscreen framebuffer";
        return false;
    }
    return true;
}

void Painter::ReleaseTarget() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteFramebuffers(1, &resolveFbo_);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteRenderbuffers(1, &resolveColour_);
    // GL ignores the name 0 when deleting, so after this a second release does nothing.
    fbo_ = resolveFbo_ = colour_ = depth_ = resolveColour_ = 0;
}

// Makes the offscreen target anew with another sample count; the picture drawn so far is lost. A
// window painter just notes the number, since its framebuffer is not made here.
void Painter::SetSamples(int samples) {
    samples = std::clamp(samples, 1, 16);
    if (samples == samples_) return;
    samples_ = samples;
    if (!offscreen_) return;
    // What is batched belongs to the old target and must go out before that is deleted.
    Flush();
    std::string unused;
    UseHeadlessContext(unused);
    ReleaseTarget();
    std::string error;
    if (!MakeTarget(error)) std::fprintf(stderr, "truckgame: %s\n", error.c_str());
    BindTarget();
}

Painter::~Painter() {
    for (auto& [size, font] : fonts_)
        TTF_CloseFont(font);
    for (auto& [size, faces] : fallbacks_)
        for (const Face& f : faces)
            TTF_CloseFont(f.font);
    // TTF_Quit comes after the fonts are closed, as closing one needs the library still running.
    if (ttfStarted_) TTF_Quit();
    ReleaseTarget();
    glDeleteTextures(1, &atlas_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

void Painter::SetSize(int width, int height) {
    // An offscreen painter keeps the size its renderbuffers were made with.
    if (offscreen_) return;
    // Batched positions are pixels of the old size, and the shader divides by the size current at
    // the flush.
    Flush();
    width_ = width;
    height_ = height;
}

void Painter::BindTarget() const {
    // A window session in the same process may have left its own context current.
    std::string unused;
    if (offscreen_) UseHeadlessContext(unused);
    // Bound afresh before each flush, clear and after each read, because framebuffer and viewport
    // are state that other drawing in the same context may change.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
}

// Forgets every glyph, so a pointer from GlyphFor is dead afterwards. Vertices already batched
// still point at the old places, which is why GlyphFor flushes before calling this.
void Painter::ResetAtlas() {
    glyphs_.clear();
    std::vector<uint8_t> white(4 * 4, 255);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Shapes sample at 1 / 1024, the border between texels 0 and 1. Linear filtering mixes just
    // those, and both lie within this white 4 x 4 block.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RED, GL_UNSIGNED_BYTE, white.data());
    // The first shelf begins to the right of the white block and is at least as tall.
    shelfX_ = 4;
    shelfY_ = 0;
    shelfH_ = 4;
}

// Packs glyphs on shelves: left to right, each shelf as high as its tallest glyph, with one texel
// between neighbours so that filtering does not mix them. With shelfX_ = 1000, a glyph 30 wide
// needs 1031 texels and opens a new shelf at x = 0. False means too large or no room left.
bool Painter::Reserve(int w, int h, int& x, int& y) {
    if (w + 1 > kAtlasSize || h + 1 > kAtlasSize) return false;
    if (shelfX_ + w + 1 > kAtlasSize) {
        shelfY_ += shelfH_ + 1;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 1 > kAtlasSize) return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

void Painter::Vertex(float x, float y, float u, float v, const eng::Color& c) {
    batch_.push_back(V{x, y, u, v, Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)});
}

void Painter::BeginDigest() {
    // Drawn, not hashed: what was batched before the digest still belongs on the screen. From here
    // to EndDigest the batch no longer reaches the GPU.
    Flush();
    digesting_ = true;
    digest_ = 14695981039346656037ull;
}

uint64_t Painter::EndDigest() {
    // The rest must be hashed while digesting_ is still true; the other way round it would be
    // drawn.
    Flush();
    digesting_ = false;
    return digest_;
}

void Painter::Flush() {
    if (digesting_) {
        // FNV-1a over the batched vertices: positions, atlas places and colours.
        const auto* bytes = reinterpret_cast<const unsigned char*>(batch_.data());
        // The hash runs on from one flush to the next, so it does not matter where the batch was
        // cut. Atlas places count as well, so a text whose glyphs have moved in the atlas hashes
        // differently.
        for (size_t k = 0; k < batch_.size() * sizeof(V); ++k)
            digest_ = (digest_ ^ bytes[k]) * 1099511628211ull;
        batch_.clear();
        return;
    }
    if (batch_.empty()) return;
    // All the state the batch needs is set on every flush, so nothing is assumed about what was
    // drawn in between.
    BindTarget();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has factors of its own so that an opaque target stays opaque. Alpha 0.5 over 1 gives
    // 0.5 + 1 * 0.5 = 1; with GL_SRC_ALPHA there as well it would drop to 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(screenUniform_, static_cast<float>(width_), static_cast<float>(height_));
    // uAtlas is never set, and a sampler starts out at unit 0, so the atlas has to be bound there.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Hands over a whole new buffer each time, so the driver need not wait for a draw still using
    // the last one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(V)), batch_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
    Stats().drawCalls += 1;
    Stats().triangles += static_cast<long long>(batch_.size() / 3);
    glBindVertexArray(0);
    batch_.clear();
}

void Painter::Clear(const eng::Color& c) {
    // Shapes still waiting would be covered by the clear, so they are dropped instead of drawn.
    batch_.clear();
    BindTarget();
    glClearColor(c.r, c.g, c.b, 1);
    glClearDepthf(1);
    // glClear leaves depth untouched while the depth mask is off, so it is switched on first.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Two triangles, six vertices, as the batch is drawn without indices. Empty or fully transparent
// rectangles add nothing.
void Painter::FillRect(const ScreenRect& r, const eng::Color& c) {
    if (r.w <= 0 || r.h <= 0 || c.a <= 0) return;
    const float u = kWhiteUv;
    Vertex(r.x, r.y, u, u, c);
    Vertex(r.x + r.w, r.y, u, u, c);
    Vertex(r.x + r.w, r.y + r.h, u, u, c);
    Vertex(r.x, r.y, u, u, c);
    Vertex(r.x + r.w, r.y + r.h, u, u, c);
    Vertex(r.x, r.y + r.h, u, u, c);
}

// The GPU blends between the two colours down the height. Alpha is not tested here, because one
// end may be transparent while the other shows.
void Painter::FillGradient(const ScreenRect& r, const eng::Color& top, const eng::Color& bottom) {
    if (r.w <= 0 || r.h <= 0) return;
    const float u = kWhiteUv;
    Vertex(r.x, r.y, u, u, top);
    Vertex(r.x + r.w, r.y, u, u, top);
    Vertex(r.x + r.w, r.y + r.h, u, u, bottom);
    Vertex(r.x, r.y, u, u, top);
    Vertex(r.x + r.w, r.y + r.h, u, u, bottom);
    Vertex(r.x, r.y + r.h, u, u, bottom);
}

void Painter::OutlineRect(const ScreenRect& r, const eng::Color& c, float t) {
    FillRect({r.x, r.y, r.w, t}, c);
    FillRect({r.x, r.y + r.h - t, r.w, t}, c);
    // The sides leave out the top and bottom bars, so a see-through colour is not laid twice in
    // the corners. With h = 40 and t = 2 they are 36 tall; a height of 0 or less is skipped by
    // FillRect.
    FillRect({r.x, r.y + t, t, r.h - 2 * t}, c);
    FillRect({r.x + r.w - t, r.y + t, t, r.h - 2 * t}, c);
}

void Painter::FillPolygon(const std::vector<Point>& points, const eng::Color& c) {
    if (points.size() < 3 || c.a <= 0) return;
    const float u = kWhiteUv;
    // A fan from the first point, so the outline should be convex, or at least wholly visible from
    // that point. Four points give two triangles.
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        Vertex(points[0].x, points[0].y, u, u, c);
        Vertex(points[i].x, points[i].y, u, u, c);
        Vertex(points[i + 1].x, points[i + 1].y, u, u, c);
    }
}

void Painter::FillCircle(Point centre, float radius, const eng::Color& c) {
    if (radius <= 0) return;
    // Larger circles get more corners, within limits: radius 10 would give 8 and is raised to 12,
    // radius 50 gives 40, and from about 80 on it stays at 64.
    const int segments = std::clamp(static_cast<int>(radius * 0.8f), 12, 64);
    std::vector<Point> points;
    points.reserve(segments);
    for (int i = 0; i < segments; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
        points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    FillPolygon(points, c);
}

void Painter::Line(Point a, Point b, const eng::Color& c, float thickness) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Two equal points have no direction, and the division below would be by zero.
    if (len <= 0) return;
    // Half the thickness at right angles to the line. From (0, 0) to (10, 0) with thickness 2 this
    // is (0, 1), so the bar spans y = -1..1. The ends are cut flat at a and b.
    const float nx = -dy / len * thickness * 0.5f, ny = dx / len * thickness * 0.5f;
    FillPolygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, c);
}

TTF_Font* Painter::Font(int pixelSize) {
    // Once no font could be opened the answer is kept, so the files are not tried again for each
    // piece of text.
    if (fontMissing_) return nullptr;
    // The cache is keyed by the clamped size, so sizes above 512 share one font.
    pixelSize = std::clamp(pixelSize, 1, 512);
    if (auto it = fonts_.find(pixelSize); it != fonts_.end()) return it->second;
    if (!ttfStarted_) {
        if (TTF_Init() != 0) {
            fontMissing_ = true;
            return nullptr;
        }
        ttfStarted_ = true;
    }
    // The first file that opens wins. The painter owns the font until its destructor closes it.
    for (const auto& path : FontFiles()) {
        if (TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize)) {
            fonts_.emplace(pixelSize, font);
            return font;
        }
    }
    fontMissing_ = true;
    return nullptr;
}

const std::vector<std::filesystem::path>& FontFiles() {
    static const std::vector<std::filesystem::path> paths = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/TTF/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    };
    return paths;
}

namespace {

// A bitmap-only font (colour emoji) keeps its one strike whatever size it is opened at.
bool IsBitmapOnly(const std::filesystem::path& path, TTF_Font* opened, int pixelSize) {
    // Opens the font again at twice the size: an outline font grows taller, a fixed strike does
    // not. If the second opening fails, the font is taken as scalable.
    TTF_Font* twice = TTF_OpenFont(path.c_str(), pixelSize * 2);
    if (!twice) return false;
    const bool same = TTF_FontHeight(twice) == TTF_FontHeight(opened);
    TTF_CloseFont(twice);
    return same;
}

}  // namespace

// The order is the preference: FaceFor takes the first of these faces that has the character.
const std::vector<std::filesystem::path>& FallbackFontFiles() {
    static const std::vector<std::filesystem::path> paths = {
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
    };
    return paths;
}

// Picks the face for one character: the main font if it has it, otherwise the first fallback that
// does. If none has it, the main font is returned all the same. The font is null when there is no
// main font, so callers check Font first.
Painter::Face Painter::FaceFor(int pixelSize, uint32_t codepoint) {
    TTF_Font* main = Font(pixelSize);
    if (!main || TTF_GlyphIsProvided32(main, codepoint)) return {main, 1, 0};
    auto it = fallbacks_.find(pixelSize);
    if (it == fallbacks_.end()) {
        std::vector<Face> faces;
        for (const auto& path : FallbackFontFiles()) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(path, ec)) continue;
            // A bitmap-only font takes its strike index for a size: open its first and scale it.
            TTF_Font* probe = TTF_OpenFont(path.c_str(), pixelSize);
            if (!probe) continue;
            Face f{probe, 1, 0};
            if (IsBitmapOnly(path, probe, pixelSize)) {
                TTF_CloseFont(probe);
                f.font = TTF_OpenFont(path.c_str(), 0);
                if (!f.font) continue;
                // Brings the strike to the main font's height: 20 over a strike of 100 gives 0.2.
                f.scale =
                    static_cast<float>(TTF_FontHeight(main)) / static_cast<float>(TTF_FontHeight(f.font));
            }
            // Puts both faces on one baseline. With a main ascent of 16 and a fallback ascent of
            // 90 at scale 0.2, 16 - 18 = -2 moves the glyph up by two pixels.
            f.offsetY = static_cast<int>(std::lround(static_cast<float>(TTF_FontAscent(main)) -
                                                     static_cast<float>(TTF_FontAscent(f.font)) * f.scale));
            faces.push_back(f);
        }
        // Stored even when it is empty, so each size looks through the files once.
        it = fallbacks_.emplace(pixelSize, std::move(faces)).first;
    }
    for (const Face& f : it->second)
        if (TTF_GlyphIsProvided32(f.font, codepoint)) return f;
    return {main, 1, 0};
}

float FallbackTextWidth(std::string_view utf8, int pixelSize) {
    // Code points as the interface counts them: a stray or cut-short byte is one.
    size_t points = 0;
    for (size_t at = 0; at < utf8.size(); ++points) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        // Lead bytes that can never start valid UTF-8, such as C0, C1 or F5 and above, count as a
        // single character.
        size_t n = lead >= 0xF0 && lead <= 0xF4   ? 4
                   : lead >= 0xE0 && lead <= 0xEF ? 3
                   : lead >= 0xC2 && lead < 0xE0  ? 2
                                                  : 1;
        if (at + n > utf8.size()) n = 1;
        // Setting n to 1 also ends the loop. The lead byte then counts alone, and the bytes after
        // it are looked at one by one.
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(utf8[at + k]) & 0xC0) != 0x80) n = 1;
        at += n;
    }
    // Half the pixel size for each character, so three characters at size 20 are 30 wide. No font
    // is asked, so the result is the same on every machine.
    return static_cast<float>(points) * 0.5f * static_cast<float>(std::clamp(pixelSize, 1, 512));
}

float FallbackLineHeight(int pixelSize) {
    return 1.25f * static_cast<float>(std::clamp(pixelSize, 1, 512));
}

float Painter::TextWidth(std::string_view utf8, int pixelSize) {
    TTF_Font* font = Font(pixelSize);
    if (!font || utf8.empty()) return FallbackTextWidth(utf8, pixelSize);
    bool mainOnly = true;
    // Stops at the first character the main font lacks. Without one, SDL_ttf can measure the whole
    // string in one go.
    for (size_t i = 0; i < utf8.size() && mainOnly;)
        mainOnly = TTF_GlyphIsProvided32(font, NextCodepoint(utf8, i)) != 0;
    if (mainOnly) {
        int w = 0, h = 0;
        // Copied into a string because SDL_ttf wants a terminating zero, which a string_view need
        // not have.
        if (TTF_SizeUTF8(font, std::string(utf8).c_str(), &w, &h) != 0) return 0;
        return static_cast<float>(w);
    }
    // Mixed faces: the pen advances as DrawText moves it.
    float pen = 0;
    uint32_t previous = 0;
    for (size_t i = 0; i < utf8.size();) {
        const uint32_t cp = NextCodepoint(utf8, i);
        // Kerning is applied just between two characters of the main font, as a pair across two
        // faces has none. Advances are rounded one by one, as GlyphFor does; rounding the sum
        // instead would let the width drift away from the drawn text.
        const Face f = FaceFor(pixelSize, cp);
        if (previous && f.font == font && TTF_GlyphIsProvided32(font, previous))
            pen += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font, previous, cp));
        previous = cp;
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(f.font, cp, &minx, &maxx, &miny, &maxy, &advance) == 0)
            pen += std::round(static_cast<float>(advance) * f.scale);
    }
    return pen;
}

// The distance from one line to the next. DrawText places text by the font's height instead, which
// can differ.
float Painter::LineHeight(int pixelSize) {
    TTF_Font* font = Font(pixelSize);
    if (!font) return FallbackLineHeight(pixelSize);
    return static_cast<float>(TTF_FontLineSkip(font));
}

// Finds or makes a glyph in the atlas. The key leaves out the face, since FaceFor gives the same
// one for the same size and character. Use the pointer before the next call, which may reset the
// atlas and drop it.
const Painter::Glyph* Painter::GlyphFor(const Face& face, int pixelSize, uint32_t codepoint) {
    TTF_Font* font = face.font;
    const auto key = std::make_pair(pixelSize, codepoint);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    Glyph g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, codepoint, &minx, &maxx, &miny, &maxy, &advance) != 0) return nullptr;
    const auto scaled = [&face](int v) {
        return static_cast<int>(std::lround(static_cast<float>(v) * face.scale));
    };
    g.advance = scaled(advance);
    // SDL_ttf lays a single glyph out from the pen or from its left overhang, whichever is further left.
    g.offsetX = scaled(std::min(0, minx));
    g.offsetY = face.offsetY;
    // A character with no width of ink, such as a space, gets no place in the atlas; its advance
    // is all that is kept.
    if (maxx > minx) {
        SDL_Surface* raw = TTF_RenderGlyph32_Blended(font, codepoint, SDL_Color{255, 255, 255, 255});
        // RGBA32 names the order of the bytes in memory, so alpha is byte 3 of each pixel on any
        // machine.
        SDL_Surface* rgba = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        if (raw) SDL_FreeSurface(raw);
        if (rgba && face.scale != 1) {
            // A bitmap strike drawn at the line's size.
            SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(
                0, std::max(1, scaled(rgba->w)), std::max(1, scaled(rgba->h)), 32, SDL_PIXELFORMAT_RGBA32);
            if (small) {
                // Without this the scaled copy would be blended onto an empty surface instead of
                // carrying its alpha over as it is.
                SDL_SetSurfaceBlendMode(rgba, SDL_BLENDMODE_NONE);
                if (SDL_BlitScaled(rgba, nullptr, small, nullptr) != 0) {
                    SDL_FreeSurface(small);
                    small = nullptr;
                }
            }
            SDL_FreeSurface(rgba);
            rgba = small;
        }
        if (rgba) {
            int x = 0, y = 0;
            if (!Reserve(rgba->w, rgba->h, x, y)) {
                // A full atlas starts again; what this frame already batched keeps its old texels.
                Flush();
                ResetAtlas();
                // The atlas is empty by now, so a second refusal means the glyph is larger than
                // the atlas.
                if (!Reserve(rgba->w, rgba->h, x, y)) {
                    SDL_FreeSurface(rgba);
                    return nullptr;
                }
            }
            // Alpha is all that is kept, so a colour emoji appears as a silhouette in the text's
            // colour.
            std::vector<uint8_t> alpha(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h));
            for (int row = 0; row < rgba->h; ++row) {
                // Surface rows may be padded, so the source moves by pitch while alpha is packed
                // tight. That is also why the unpack alignment is set to 1 before the upload.
                const auto* src = static_cast<const uint8_t*>(rgba->pixels) + row * rgba->pitch;
                for (int col = 0; col < rgba->w; ++col)
                    alpha[static_cast<size_t>(row * rgba->w + col)] = src[col * 4 + 3];
            }
            glBindTexture(GL_TEXTURE_2D, atlas_);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, rgba->w, rgba->h, GL_RED, GL_UNSIGNED_BYTE, alpha.data());
            g.w = rgba->w;
            g.h = rgba->h;
            g.u0 = static_cast<float>(x) / kAtlasSize;
            g.v0 = static_cast<float>(y) / kAtlasSize;
            g.u1 = static_cast<float>(x + rgba->w) / kAtlasSize;
            g.v1 = static_cast<float>(y + rgba->h) / kAtlasSize;
            g.drawn = true;
            SDL_FreeSurface(rgba);
        }
    }
    // Kept even if the picture could not be made: drawn then stays false, and the character takes
    // up its room as a blank.
    return &glyphs_.emplace(key, g).first->second;
}

// Draws one line. The box serves to align the text and neither clips nor wraps it, so a centred
// text wider than its box sticks out on both sides.
void Painter::DrawText(std::string_view utf8, const ScreenRect& box, int pixelSize, const eng::Color& c,
                       HAlign h, VAlign v) {
    if (utf8.empty() || c.a <= 0 || pixelSize <= 0) return;
    pixelSize = std::clamp(pixelSize, 1, 512);
    TTF_Font* font = Font(pixelSize);
    if (!font) return;
    const float w = TextWidth(utf8, pixelSize);
    const float ht = static_cast<float>(TTF_FontHeight(font));
    float x = box.x, y = box.y;
    // A text 40 wide in a box of 100 starts 30 in.
    if (h == HAlign::Center) x = box.x + (box.w - w) * 0.5f;
    if (h == HAlign::Right) x = box.x + box.w - w;
    if (v == VAlign::Middle) y = box.y + (box.h - ht) * 0.5f;
    if (v == VAlign::Bottom) y = box.y + box.h - ht;
    // Whole pixels let the atlas texels land one to one on the screen, which keeps the letters
    // sharp.
    float pen = std::round(x);
    y = std::round(y);
    uint32_t previous = 0;
    for (size_t i = 0; i < utf8.size();) {
        const uint32_t cp = NextCodepoint(utf8, i);
        const Face face = FaceFor(pixelSize, cp);
        if (previous && face.font == font && TTF_GlyphIsProvided32(font, previous))
            pen += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font, previous, cp));
        previous = cp;
        // This may flush halfway through the text when the atlas is full. The letters before it
        // are drawn then, and the rest go into a new batch.
        const Glyph* g = GlyphFor(face, pixelSize, cp);
        // A character without metrics is skipped and takes up no room.
        if (!g) continue;
        if (g->drawn) {
            const float x0 = pen + static_cast<float>(g->offsetX), x1 = x0 + static_cast<float>(g->w);
            const float y0 = y + static_cast<float>(g->offsetY), y1 = y0 + static_cast<float>(g->h);
            Vertex(x0, y0, g->u0, g->v0, c);
            Vertex(x1, y0, g->u1, g->v0, c);
            Vertex(x1, y1, g->u1, g->v1, c);
            Vertex(x0, y0, g->u0, g->v0, c);
            Vertex(x1, y1, g->u1, g->v1, c);
            Vertex(x0, y1, g->u0, g->v1, c);
        }
        pen += static_cast<float>(g->advance);
    }
}

void Painter::EndFrame() {
    Flush();
}

// Copies a rectangle, given from the top left, into out as RGBA rows from the top down. It does
// not clip to the picture, so the caller must stay inside; MeanColor cuts its rectangle first.
bool Painter::Read(int x, int y, int w, int h, std::vector<uint8_t>& out) {
    Flush();
    if (w <= 0 || h <= 0) return false;
    if (offscreen_ && samples_ <= 1) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);  // nothing to resolve
    } else if (offscreen_) {
        // Only the rectangle asked for is resolved.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        // GL counts rows from the bottom: in a picture 100 high, y = 10 with h = 20 starts at row
        // 70.
        const int gy = height_ - y - h;
        // Resolving samples requires the same rectangle on both sides, so the copy lands at its
        // own place and is read from there.
        glBlitFramebuffer(x, gy, x + w, gy + h, x, gy, x + w, gy + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    std::vector<uint8_t> flipped(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, height_ - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    // The read binding was moved above, so the painter's own target is bound again before anything
    // else is drawn.
    BindTarget();
    out.resize(flipped.size());
    const size_t row = static_cast<size_t>(w) * 4;
    // Turns the rows over: the first one out is the last one GL delivered.
    for (int r = 0; r < h; ++r)
        std::copy_n(flipped.data() + static_cast<size_t>(h - 1 - r) * row, row,
                    out.data() + static_cast<size_t>(r) * row);
    return glGetError() == GL_NO_ERROR;
}

// A pixel outside the picture comes back black, as MeanColor finds nothing left of the rectangle.
eng::Color Painter::ReadPixel(int x, int y) {
    return MeanColor({static_cast<float>(x), static_cast<float>(y), 1, 1});
}

eng::Color Painter::MeanColor(const ScreenRect& r) {
    // Rounded outwards, so a pixel touched in part counts in full: x = 2.5 with width 1 takes
    // columns 2 and 3. The min and max keep the rectangle inside the picture.
    const int x0 = std::max(0, static_cast<int>(std::floor(r.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(r.y)));
    const int x1 = std::min(width_, static_cast<int>(std::ceil(r.x + r.w)));
    const int y1 = std::min(height_, static_cast<int>(std::ceil(r.y + r.h)));
    if (x1 <= x0 || y1 <= y0) return eng::Color::black();
    std::vector<uint8_t> pixels;
    if (!Read(x0, y0, x1 - x0, y1 - y0, pixels)) return eng::Color::black();
    double sum[3] = {0, 0, 0};
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            sum[k] += pixels[i + static_cast<size_t>(k)];
    // Dividing by 255 along with the pixel count brings the sums straight to 0..1.
    const double n = static_cast<double>(pixels.size() / 4) * 255.0;
    return {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n),
            1};
}

bool Painter::SavePng(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    // A folder that exists already is no error here, so saving again to the same place works.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = file.parent_path().string() + ": " + ec.message();
        return false;
    }
    std::vector<uint8_t> pixels;
    if (!ReadPicture(pixels)) {
        error = "cannot read the picture back from the GPU";
        return false;
    }
    return WritePng(file, width_, height_, pixels, error);
}

// The whole picture, with alpha forced to 255, so whatever alpha the drawing left behind does not
// make the saved image see-through.
bool Painter::ReadPicture(std::vector<uint8_t>& rgba) {
    if (!Read(0, 0, width_, height_, rgba)) return false;
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return true;
}

}  // namespace render
