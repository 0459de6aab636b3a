#pragma once
// How much the picture costs to draw. Three presets trade the world's internal resolution,
// multisampling and shadow for time; the interface is always drawn at the target's full size. A
// machine without a GPU (Mesa's software rasteriser) gets the light preset unless the player picks
// one, and there a dynamic resolution keeps each frame of the world within the frame budget as a
// level gets busy. Only pixels change: nothing the game decides reads any of this.
#include <optional>
#include <string>
#include <string_view>

namespace render {

enum class Graphics { Low, Medium, High };

// "low", "medium", "high"; nullopt for anything else.
std::optional<Graphics> GraphicsNamed(std::string_view name);
const char* GraphicsName(Graphics g);

// True for the renderer string of a rasteriser that runs on the CPU (llvmpipe, softpipe, swrast).
bool IsSoftwareRenderer(std::string_view glRenderer);
// The current context's GL_RENDERER ("" without a context).
std::string CurrentRenderer();

struct Quality {
    Graphics preset = Graphics::High;
    float renderScale = 1;  // world resolution against the target's, at most
    float minScale = 1;     // how low the dynamic resolution may go (== renderScale: fixed)
    int samples = 4;        // multisampling of the picture
    int shadowSize = 1024;  // texels a side of the shadow map
    int shadowTaps = 4;     // lookups per pixel (each one filtered by the hardware's 2x2 compare)
    bool dynamicResolution() const { return minScale < renderScale; }
};

// The preset's settings; `software` (a CPU rasteriser) lowers the resolution further and lets it
// move, since there every pixel is paid for on the cores the game runs on.
Quality QualityFor(Graphics preset, bool software);
// The preset a machine gets when the player has not chosen one.
Graphics DefaultGraphics(bool software);

// Keeps the world's resolution within the frame budget: told how long each frame took, it lowers
// the scale when frames run over and raises it again, slowly, while they run well under.
class DynamicResolution {
  public:
    explicit DynamicResolution(const Quality& quality, double budgetSeconds = 1.0 / 60.0);
    // The scale for the next frame after one that took `seconds` of wall time to draw.
    float Next(double seconds);
    float scale() const { return scale_; }

  private:
    float max_, min_, scale_;
    double budget_;
    int calm_ = 0;  // frames in a row well under the budget
};

}  // namespace render
