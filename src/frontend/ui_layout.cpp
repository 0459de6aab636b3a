/*
 * Turns canvas trees into a flat list of screen rectangles. Collect gathers the canvases, orders
 * them and passes each to CollectCanvas, which fits it to the window and starts a recursive walk
 * from a root frame. The walk hands each parent's frame down by value, so siblings cannot disturb
 * one another, and appends a widget before its children. Positions stay in canvas units with y up
 * until ToScreen converts them at the moment a widget is recorded.
 */
#include "frontend/ui_layout.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"

namespace app {

ScreenRect CanvasFit::ToScreen(float x, float y, float w, float h, float canvasHeight) const {
    // Flipping y needs the rectangle's top edge, y + h: on a canvas 1080 high, y = 0 and h = 100
    // start 980 units below the top.
    return {offsetX + x * scale, offsetY + (canvasHeight - (y + h)) * scale, w * scale, h * scale};
}

CanvasFit FitCanvas(const eng::Canvas& canvas, int screenWidth, int screenHeight) {
    CanvasFit fit;
    // At least 1, so an empty canvas cannot divide by zero.
    const float cw = std::max(1.0f, canvas.width()), ch = std::max(1.0f, canvas.height());
    const float sw = static_cast<float>(screenWidth), sh = static_cast<float>(screenHeight);
    // The smaller ratio keeps the whole canvas visible: 1920x1080 in a 1280x1024 window gives
    // min(0.667, 0.948) = 0.667, leaving bars of 152 pixels above and below.
    fit.scale = std::min(sw / cw, sh / ch);
    fit.offsetX = (sw - cw * fit.scale) * 0.5f;
    fit.offsetY = (sh - ch * fit.scale) * 0.5f;
    return fit;
}

namespace {

// A widget's frame in canvas units: where its pivot is, its rectangle, and the scale it draws at.
struct Frame {
    float pivotX = 0, pivotY = 0;
    float x = 0, y = 0, w = 0, h = 0;  // rectangle, canvas units, bottom-left corner
    float sx = 1, sy = 1;              // accumulated scale
    eng::Rect local;                   // the rectangle in the widget's own units, around its pivot
};

struct Walk {
    const eng::Canvas* canvas;
    CanvasFit fit;
    std::vector<LaidOutWidget>* out;

    void Visit(eng::GameObject& go, const Frame& parent, int depth) const {
        // Leaving here drops the whole subtree, not just this object.
        if (!go.activeInHierarchy()) return;
        Frame f = parent;
        // The canvas root keeps the frame CollectCanvas prepared; its own RectTransform is not
        // applied.
        if (const auto* rt = go.GetComponent<eng::RectTransform>(); rt && depth > 0) {
            const eng::Rect pr = parent.local;
            const eng::Rect own = rt->rect();
            // The pivot sits at the anchored position from the anchors' reference point.
            const float refX =
                pr.x + pr.width * (rt->anchorMin.x + (rt->anchorMax.x - rt->anchorMin.x) * rt->pivot.x);
            const float refY =
                pr.y + pr.height * (rt->anchorMin.y + (rt->anchorMax.y - rt->anchorMin.y) * rt->pivot.y);
            // With a parent spanning -400 to 400, both x anchors at 1 and an anchored x of -50,
            // refX is 400 and lx 350. That is still in parent units, hence the parent's scale
            // below.
            const float lx = refX + rt->anchoredPosition.x, ly = refY + rt->anchoredPosition.y;
            f.pivotX = parent.pivotX + lx * parent.sx;
            f.pivotY = parent.pivotY + ly * parent.sy;
            const eng::Vector3& s = go.transform().localScale();
            f.sx = parent.sx * s.x;
            f.sy = parent.sy * s.y;
            f.local = own;
            f.x = f.pivotX + own.x * f.sx;
            f.y = f.pivotY + own.y * f.sy;
            f.w = own.width * f.sx;
            f.h = own.height * f.sy;
            // A negative scale gives a negative size: x = 100, w = -40 becomes x = 60, w = 40. The
            // sign stays in sx and sy, so children are mirrored too.
            if (f.w < 0) f.x += f.w, f.w = -f.w;
            if (f.h < 0) f.y += f.h, f.h = -f.h;
        }
        LaidOutWidget w;
        w.object = &go;
        w.canvas = canvas;
        w.rect = fit.ToScreen(f.x, f.y, f.w, f.h, canvas->height());
        w.scale = fit.scale * std::min(std::abs(f.sx), std::abs(f.sy));
        w.depth = depth;
        out->push_back(w);
        const eng::Transform& t = go.transform();
        for (int i = 0; i < t.childCount(); ++i)
            Visit(t.GetChild(i)->gameObject(), f, depth + 1);
    }
};

void FindCanvases(eng::GameObject& go, std::vector<const eng::Canvas*>& out) {
    if (!go.activeInHierarchy()) return;
    if (const auto* canvas = go.GetComponent<eng::Canvas>(); canvas && canvas->enabled()) {
        out.push_back(canvas);
        // Canvases nested below this one are laid out as part of its tree; collecting them as well
        // would draw them twice.
        return;
    }
    const eng::Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i)
        FindCanvases(t.GetChild(i)->gameObject(), out);
}

}  // namespace

void UiLayout::CollectCanvas(const eng::Canvas& canvas, std::vector<LaidOutWidget>& out) const {
    Walk walk{&canvas, FitCanvas(canvas, width_, height_), &out};
    Frame root;
    // Pivot 0,0 and a local rectangle starting at 0,0 make the canvas's bottom-left corner the
    // origin for the whole walk.
    root.local = {0, 0, canvas.width(), canvas.height()};
    root.w = canvas.width();
    root.h = canvas.height();
    walk.Visit(canvas.gameObject(), root, 0);
}

const LaidOutWidget* FindLaidOut(const std::vector<LaidOutWidget>& widgets, const eng::GameObject* go) {
    if (!go) return nullptr;
    for (const LaidOutWidget& w : widgets)
        if (w.object == go) return &w;
    // The result above points into the caller's vector, so it lasts only until that vector
    // changes.
    return nullptr;
}

std::vector<LaidOutWidget> UiLayout::Collect(const eng::Engine& engine) const {
    std::vector<const eng::Canvas*> canvases;
    for (const eng::Scene* scene : engine.loadedScenes())
        for (eng::GameObject* root : scene->rootObjects())
            FindCanvases(*root, canvases);
    // Stable: canvases of equal order draw in scene order.
    std::stable_sort(canvases.begin(), canvases.end(), [](const eng::Canvas* a, const eng::Canvas* b) {
        return a->sortingOrder < b->sortingOrder;
    });
    std::vector<LaidOutWidget> out;
    for (const eng::Canvas* canvas : canvases)
        CollectCanvas(*canvas, out);
    return out;
}

}  // namespace app
