/*
 * Draws flat shapes and text through an SDL renderer, either one passed in by the caller or a
 * software one that draws into a surface made here. Rectangles go straight to SDL, while lines and
 * circles become polygons and are filled as triangles. Text is rendered once into a texture and
 * kept in a cache, and EndFrame drops the textures that went unused, so it should be called once
 * after each frame's drawing. Pictures can be read back as a surface, a mean colour or a PNG file.
 * Fonts are opened on first use, one per pixel size.
 */
#include "app/painter.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/text_metrics.h"

namespace app {

namespace {

// Written as !(v > 0) so that NaN gives 0 along with zero and negative values; lround never sees
// it. In between the value is rounded: 0.5 gives 127.5, which becomes 128.
uint8_t Channel(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// Red lands in the top byte and alpha in the lowest, so {255, 128, 0, 255} becomes 0xFF8000FF.
// Different colours give different numbers, which the text cache key needs.
uint32_t Pack(const SDL_Color& c) {
    return (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | c.a;
}

void SetDrawColor(SDL_Renderer* r, const eng::Color& c) {
    const SDL_Color s = ToSdl(c);
    // The blend mode is renderer state that stays set between calls, so it is chosen anew for each
    // colour. Opaque colours overwrite and need no blending.
    SDL_SetRenderDrawBlendMode(r, s.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, s.r, s.g, s.b, s.a);
}

}  // namespace

SDL_Color ToSdl(const eng::Color& c) {
    return SDL_Color{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

// Takes the vertical word off the front and compares what is left. "MiddleCenter" leaves "Center"
// and gives Middle and Center; "LowerRight" gives Bottom and Right. An unknown part keeps its
// default, so an unknown name ends up at the top left.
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

std::unique_ptr<Painter> Painter::Offscreen(int width, int height, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "an offscreen picture needs a positive size";
        return nullptr;
    }
    // Failing further down returns null and lets the destructor clean up the half-built painter.
    // This works because ownsRenderer_ is set only once a renderer exists.
    std::unique_ptr<Painter> p(new Painter());
    p->ownSurface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!p->ownSurface_) {
        error = std::string("cannot make an offscreen surface: ") + SDL_GetError();
        return nullptr;
    }
    p->renderer_ = SDL_CreateSoftwareRenderer(p->ownSurface_);
    if (!p->renderer_) {
        error = std::string("cannot make a software renderer: ") + SDL_GetError();
        return nullptr;
    }
    p->ownsRenderer_ = true;
    p->width_ = width;
    p->height_ = height;
    return p;
}

Painter::Painter(SDL_Renderer* renderer, int width, int height)
    : renderer_(renderer), width_(width), height_(height) {}

// The order matters: textures belong to the renderer, fonts must be closed while SDL_ttf is still
// running, and the software renderer draws into the surface. A renderer passed in by the caller is
// left alone.
Painter::~Painter() {
    for (auto& [key, image] : textCache_)
        SDL_DestroyTexture(image.texture);
    for (auto& [size, font] : fonts_)
        TTF_CloseFont(font);
    if (ttfStarted_) TTF_Quit();
    if (ownsRenderer_) SDL_DestroyRenderer(renderer_);
    if (ownSurface_) SDL_FreeSurface(ownSurface_);
}

// Changes only the stored size, which bounds Capture and MeanColor. Neither the renderer nor the
// surface is resized.
void Painter::SetSize(int width, int height) {
    width_ = width;
    height_ = height;
}

void Painter::Clear(const eng::Color& c) {
    const SDL_Color s = ToSdl(c);
    // Alpha is forced to 255, so the background is opaque whatever alpha the colour carries.
    SDL_SetRenderDrawColor(renderer_, s.r, s.g, s.b, 255);
    SDL_RenderClear(renderer_);
}

void Painter::FillRect(const ScreenRect& r, const eng::Color& c) {
    if (r.w <= 0 || r.h <= 0 || c.a <= 0) return;
    SetDrawColor(renderer_, c);
    const SDL_FRect f{r.x, r.y, r.w, r.h};
    SDL_RenderFillRectF(renderer_, &f);
}

// The side strips stop short of the top and bottom ones, so a translucent colour is not laid twice
// over the corners. For a 100 by 40 rectangle with t = 2, the sides are 2 by 36. When t is half
// the height or more, they have no height and FillRect skips them.
void Painter::OutlineRect(const ScreenRect& r, const eng::Color& c, float t) {
    FillRect({r.x, r.y, r.w, t}, c);
    FillRect({r.x, r.y + r.h - t, r.w, t}, c);
    FillRect({r.x, r.y + t, t, r.h - 2 * t}, c);
    FillRect({r.x + r.w - t, r.y + t, t, r.h - 2 * t}, c);
}

void Painter::FillPolygon(const std::vector<Point>& points, const eng::Color& c) {
    if (points.size() < 3 || c.a <= 0) return;
    const SDL_Color s = ToSdl(c);
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(points.size());
    for (const Point& p : points)
        vertices.push_back(SDL_Vertex{SDL_FPoint{p.x, p.y}, s, SDL_FPoint{0, 0}});
    std::vector<int> indices;
    indices.reserve((points.size() - 2) * 3);
    // A fan of triangles around point 0: five points give (0,1,2), (0,2,3) and (0,3,4). This fills
    // convex outlines correctly; a hollow one would be filled outside its edges.
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        indices.push_back(0);
        indices.push_back(static_cast<int>(i));
        indices.push_back(static_cast<int>(i + 1));
    }
    // Geometry without a texture uses the renderer's draw blend mode, which an opaque FillRect may
    // have left at NONE.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

void Painter::FillCircle(Point centre, float radius, const eng::Color& c) {
    if (radius <= 0) return;
    // The corner count grows with size within limits: radius 10 gets 12, radius 50 gets 40, and
    // from radius 80 on it is 64.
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
    if (len <= 0) return;
    // Half the thickness along the normal to each side. From (0,0) to (10,0) with thickness 4 the
    // offset is (0,2), giving a box from y = -2 to y = 2. A line of no length has no direction and
    // was left out above.
    const float nx = -dy / len * thickness * 0.5f, ny = dx / len * thickness * 0.5f;
    FillPolygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, c);
}

// Returns a font the painter owns, or null. A failure is remembered in fontMissing_, which is
// tested before the cache, so after one failure no size gets a font and the disk is not searched
// again.
TTF_Font* Painter::Font(int pixelSize) {
    if (fontMissing_) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, 512);
    if (auto it = fonts_.find(pixelSize); it != fonts_.end()) return it->second;
    if (!ttfStarted_) {
        if (TTF_Init() != 0) {
            fontMissing_ = true;
            return nullptr;
        }
        ttfStarted_ = true;
    }
    for (const auto& path : eng::DejaVuSansPaths()) {
        if (TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize)) {
            fonts_.emplace(pixelSize, font);
            return font;
        }
    }
    fontMissing_ = true;
    return nullptr;
}

// Without a font the width comes from the fallback metrics, so layout still works although
// DrawText then draws nothing. The copy to std::string supplies the terminating zero that a
// string_view may lack.
float Painter::TextWidth(std::string_view utf8, int pixelSize) {
    TTF_Font* font = Font(pixelSize);
    if (!font || utf8.empty()) return eng::FallbackTextMetrics().Width(utf8, pixelSize);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, std::string(utf8).c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w);
}

float Painter::LineHeight(int pixelSize) {
    TTF_Font* font = Font(pixelSize);
    if (!font) return eng::FallbackTextMetrics().LineHeight(pixelSize);
    return static_cast<float>(TTF_FontLineSkip(font));
}

void Painter::DrawText(std::string_view utf8, const ScreenRect& box, int pixelSize, const eng::Color& c,
                       HAlign h, VAlign v) {
    if (utf8.empty() || c.a <= 0 || pixelSize <= 0) return;
    TTF_Font* font = Font(pixelSize);
    if (!font) return;
    const SDL_Color colour = ToSdl(c);
    // Colour is part of the key because it is baked into the texture. The same words in two
    // colours take two entries.
    auto key = std::make_tuple(std::string(utf8), pixelSize, Pack(colour));
    auto it = textCache_.find(key);
    if (it == textCache_.end()) {
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, std::get<0>(key).c_str(), colour);
        if (!surface) return;
        TextImage image;
        image.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        image.w = surface->w;
        image.h = surface->h;
        SDL_FreeSurface(surface);
        if (!image.texture) return;
        SDL_SetTextureBlendMode(image.texture, SDL_BLENDMODE_BLEND);
        it = textCache_.emplace(std::move(key), image).first;
    }
    // Marks the image as needed this frame; without it EndFrame would destroy the texture and the
    // text would be rendered again each frame.
    it->second.used = true;
    const float w = static_cast<float>(it->second.w), ht = static_cast<float>(it->second.h);
    float x = box.x, y = box.y;
    if (h == HAlign::Center) x = box.x + (box.w - w) * 0.5f;
    if (h == HAlign::Right) x = box.x + box.w - w;
    if (v == VAlign::Middle) y = box.y + (box.h - ht) * 0.5f;
    if (v == VAlign::Bottom) y = box.y + box.h - ht;
    // Rounded to whole pixels to keep glyphs sharp. Text 41 wide centred in a box at x = 10, 100
    // wide, starts at 39.5 and is drawn at 40. Nothing clips it to the box.
    const SDL_FRect dst{std::round(x), std::round(y), w, ht};
    SDL_RenderCopyF(renderer_, it->second.texture, nullptr, &dst);
}

void Painter::EndFrame() {
    for (auto it = textCache_.begin(); it != textCache_.end();) {
        if (!it->second.used) {
            SDL_DestroyTexture(it->second.texture);
            it = textCache_.erase(it);
        } else {
            // Cleared for the next frame, so an image survives only if it is drawn again before
            // the next call.
            it->second.used = false;
            ++it;
        }
    }
}

// The caller owns the surface and must free it with SDL_FreeSurface; null means failure.
SDL_Surface* Painter::Capture() const {
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return nullptr;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out->pixels, out->pitch) != 0) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    return out;
}

// A pixel outside the picture comes back black, as MeanColor does for an empty area.
eng::Color Painter::ReadPixel(int x, int y) const {
    return MeanColor({static_cast<float>(x), static_cast<float>(y), 1, 1});
}

eng::Color Painter::MeanColor(const ScreenRect& r) const {
    // Rounds outwards, so partly covered pixels count in full: x = 1.5 with width 2 reads columns
    // 1 to 3. Then it is cut to the picture.
    const int x0 = std::max(0, static_cast<int>(std::floor(r.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(r.y)));
    const int x1 = std::min(width_, static_cast<int>(std::ceil(r.x + r.w)));
    const int y1 = std::min(height_, static_cast<int>(std::ceil(r.y + r.h)));
    if (x1 <= x0 || y1 <= y0) return eng::Color::black();
    SDL_Rect area{x0, y0, x1 - x0, y1 - y0};
    std::vector<uint8_t> pixels(static_cast<size_t>(area.w) * static_cast<size_t>(area.h) * 4);
    if (SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_RGBA32, pixels.data(), area.w * 4) != 0)
        return eng::Color::black();
    double sum[3] = {0, 0, 0};
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            sum[k] += pixels[i + static_cast<size_t>(k)];
    // Dividing by the pixel count times 255 averages and scales to 0..1 in one step: reds of 255
    // and 0 give 255 / 510 = 0.5. Alpha is ignored and returned as 1.
    const double n = static_cast<double>(pixels.size() / 4) * 255.0;
    return {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n),
            1};
}

bool Painter::SavePng(const std::filesystem::path& file, std::string& error) const {
    std::error_code ec;
    // A bare file name has no parent and needs no folder. A folder that already exists is not an
    // error.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = file.parent_path().string() + ": " + ec.message();
        return false;
    }
    SDL_Surface* shot = Capture();
    if (!shot) {
        error = std::string("cannot read the picture back: ") + SDL_GetError();
        return false;
    }
    const int rc = IMG_SavePNG(shot, file.c_str());
    SDL_FreeSurface(shot);
    if (rc != 0) {
        error = file.string() + ": " + IMG_GetError();
        return false;
    }
    return true;
}

}  // namespace app
