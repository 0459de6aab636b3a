#pragma once
// The drawing surface of the front-end: filled shapes, text and pixel reads on OpenGL ES 3. The
// window draws into its own framebuffer; headless runs and tests draw into an offscreen one on the
// headless context. The 3D world is drawn into the same target first (WorldRenderer), the
// interface over it through this class, in one batch of triangles flushed when something else
// needs the GPU. Text is laid out from glyphs SDL2_ttf rasterises once into an atlas.
//
// Coordinates are screen pixels with the origin at the top-left corner and y going down.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/color.h"

typedef struct _TTF_Font TTF_Font;

namespace render {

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

// Where the painter finds its font, in order (the interface measures text with the same font).
const std::vector<std::filesystem::path>& FontFiles();
// Fonts asked, in order, for a character the main font lacks (Japanese, emoji). A missing file is
// skipped: text then draws with the main font alone.
const std::vector<std::filesystem::path>& FallbackFontFiles();
// Text measured without a font: every code point half the pixel size wide, lines 1.25 sizes
// apart, as the interface's own fallback measures it.
float FallbackTextWidth(std::string_view utf8, int pixelSize);
float FallbackLineHeight(int pixelSize);

// "UpperLeft" .. "LowerRight", as labels name their alignment; unknown names read as UpperLeft.
void ParseAlignment(std::string_view name, HAlign& h, VAlign& v);

class Painter {
  public:
    // An offscreen target of that size on the headless context. Null with `error` set when there
    // is no OpenGL ES 3 here.
    static std::unique_ptr<Painter> Offscreen(int width, int height, std::string& error, int samples = 4);
    // Draws into the window's framebuffer; its GL context must be current.
    static std::unique_ptr<Painter> ForWindow(int width, int height);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Multisampling of the offscreen target (4 by default; 1 for none). The window's is chosen when
    // it opens.
    void SetSamples(int samples);
    int samples() const { return samples_; }

    int width() const { return width_; }
    int height() const { return height_; }
    // The window was resized (the offscreen target keeps its size).
    void SetSize(int width, int height);

    void Clear(const eng::Color& c);
    void FillRect(const ScreenRect& r, const eng::Color& c);
    void OutlineRect(const ScreenRect& r, const eng::Color& c, float thickness = 1);
    // Any convex polygon, points in order (either winding).
    void FillPolygon(const std::vector<Point>& points, const eng::Color& c);
    void FillCircle(Point centre, float radius, const eng::Color& c);
    void Line(Point a, Point b, const eng::Color& c, float thickness = 1);
    // A rectangle shaded from `top` to `bottom`.
    void FillGradient(const ScreenRect& r, const eng::Color& top, const eng::Color& bottom);

    // One line of text placed in `box` by the alignment; nothing when no font could be opened.
    void DrawText(std::string_view utf8, const ScreenRect& box, int pixelSize, const eng::Color& c,
                  HAlign h = HAlign::Left, VAlign v = VAlign::Top);
    // Advance width and line height at that pixel size (the fixed fallback metric without a font).
    float TextWidth(std::string_view utf8, int pixelSize);
    float LineHeight(int pixelSize);

    // A picture worked out but not drawn: between these two calls shapes and text are batched and
    // folded into a digest instead of sent to the GPU. Two frames with the same digest look the same.
    void BeginDigest();
    uint64_t EndDigest();

    // Sends the shapes batched so far. Whoever draws into the target with GL directly calls it
    // first, and BindTarget to draw there.
    void Flush();
    void BindTarget() const;
    // Called once a drawn frame is done.
    void EndFrame();

    // The pixel as drawn so far (alpha is always 1).
    eng::Color ReadPixel(int x, int y);
    // Mean colour of a rectangle, clipped to the surface.
    eng::Color MeanColor(const ScreenRect& r);
    // The pixels of a rectangle as drawn so far, top row first, RGBA; false when it cannot be read.
    bool ReadRgba(int x, int y, int w, int h, std::vector<uint8_t>& out) { return Read(x, y, w, h, out); }
    // The whole picture as drawn, top row first, opaque RGBA; false when it cannot be read.
    bool ReadPicture(std::vector<uint8_t>& rgba);
    // Writes what is drawn as a PNG (folders are made as needed). False with `error` set.
    bool SavePng(const std::filesystem::path& file, std::string& error);

  private:
    Painter() = default;
    bool MakeGl(std::string& error);
    bool MakeTarget(std::string& error);
    void ReleaseTarget();
    TTF_Font* Font(int pixelSize);
    // The face that draws `codepoint` at that size: the main font when it has the character, else the
    // first fallback that has it, else the main font (its missing-character box).
    struct Face {
        TTF_Font* font = nullptr;
        float scale = 1;  // a bitmap-only face (colour emoji) is drawn at one strike and scaled
        int offsetY = 0;  // lines its baseline up with the main font's
    };
    Face FaceFor(int pixelSize, uint32_t codepoint);
    struct Glyph {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        int w = 0, h = 0;  // pixels of the rasterised glyph
        int offsetX = 0;   // where the glyph image starts from the pen
        int offsetY = 0;   // where it starts below the line's top
        int advance = 0;
        bool drawn = false;  // has pixels in the atlas
    };
    const Glyph* GlyphFor(const Face& face, int pixelSize, uint32_t codepoint);
    // Room in the atlas; false when full (the atlas is then emptied and glyphs are made again).
    bool Reserve(int w, int h, int& x, int& y);
    void ResetAtlas();
    void Vertex(float x, float y, float u, float v, const eng::Color& c);
    // Reads a rectangle of the finished picture, top row first, RGBA.
    bool Read(int x, int y, int w, int h, std::vector<uint8_t>& out);

    int width_ = 0, height_ = 0;
    bool offscreen_ = false;
    int samples_ = 4;
    unsigned fbo_ = 0, colour_ = 0, depth_ = 0;  // multisampled target (offscreen)
    unsigned resolveFbo_ = 0, resolveColour_ = 0;
    unsigned program_ = 0, vbo_ = 0, vao_ = 0, atlas_ = 0;
    int screenUniform_ = -1;

    struct V {
        float x, y, u, v;
        uint8_t r, g, b, a;
    };
    std::vector<V> batch_;
    bool digesting_ = false;
    uint64_t digest_ = 0;

    bool ttfStarted_ = false;
    bool fontMissing_ = false;
    std::map<int, TTF_Font*> fonts_;
    std::map<int, std::vector<Face>> fallbacks_;  // per pixel size, in FallbackFontFiles order
    std::map<std::pair<int, uint32_t>, Glyph> glyphs_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
};

}  // namespace render
