#pragma once
// The front-end's drawing surface: filled shapes, text and pixel reads on an SDL renderer. The
// window draws through the window's renderer; headless runs and tests draw into an offscreen
// RGBA surface with SDL's software renderer, which needs no video driver at all.
//
// Coordinates are screen pixels with the origin at the top-left corner and y going down.
#include <SDL.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/math/color.h"

typedef struct _TTF_Font TTF_Font;

namespace app {

struct Point {
    float x = 0, y = 0;
};

struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;  // top-left corner, pixels
    bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    float Right() const { return x + w; }
    float Bottom() const { return y + h; }
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// "UpperLeft" .. "LowerRight", as labels name their alignment; unknown names read as UpperLeft.
void ParseAlignment(std::string_view name, HAlign& h, VAlign& v);

class Painter {
  public:
    // An offscreen surface of that size with its own software renderer. Null with `error` set
    // when SDL cannot make one.
    static std::unique_ptr<Painter> Offscreen(int width, int height, std::string& error);
    // Draws with a renderer someone else owns (the window's).
    Painter(SDL_Renderer* renderer, int width, int height);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // The window was resized.
    void SetSize(int width, int height);
    SDL_Renderer* sdl() const { return renderer_; }

    void Clear(const eng::Color& c);
    void FillRect(const ScreenRect& r, const eng::Color& c);
    void OutlineRect(const ScreenRect& r, const eng::Color& c, float thickness = 1);
    // Any convex polygon, points in order (either winding).
    void FillPolygon(const std::vector<Point>& points, const eng::Color& c);
    void FillCircle(Point centre, float radius, const eng::Color& c);
    void Line(Point a, Point b, const eng::Color& c, float thickness = 1);

    // One line of text placed in `box` by the alignment; nothing when no font could be opened.
    void DrawText(std::string_view utf8, const ScreenRect& box, int pixelSize, const eng::Color& c,
                  HAlign h = HAlign::Left, VAlign v = VAlign::Top);
    // Advance width and line height at that pixel size (the fixed fallback metric without a font).
    float TextWidth(std::string_view utf8, int pixelSize);
    float LineHeight(int pixelSize);

    // Called once a drawn frame is done: text images not used in it are dropped.
    void EndFrame();

    // The pixel as drawn so far (alpha is always 1).
    eng::Color ReadPixel(int x, int y) const;
    // Mean colour of a rectangle, clipped to the surface.
    eng::Color MeanColor(const ScreenRect& r) const;
    // Writes what is drawn as a PNG (folders are made as needed). False with `error` set.
    bool SavePng(const std::filesystem::path& file, std::string& error) const;

  private:
    Painter() = default;
    TTF_Font* Font(int pixelSize);
    // The whole drawing as an RGBA32 surface (caller frees it).
    SDL_Surface* Capture() const;

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* ownSurface_ = nullptr;  // offscreen only
    bool ownsRenderer_ = false;
    int width_ = 0, height_ = 0;

    bool ttfStarted_ = false;
    bool fontMissing_ = false;
    std::map<int, TTF_Font*> fonts_;
    struct TextImage {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        bool used = false;
    };
    // Rendered lines kept while they keep being drawn: text, size, colour.
    std::map<std::tuple<std::string, int, uint32_t>, TextImage> textCache_;
};

// 0..255 per channel, clamped.
SDL_Color ToSdl(const eng::Color& c);

}  // namespace app
