/*
 * Paints the interface from plain shapes, with no image files: a sprite's name alone decides its
 * look and base colour, and the image's own colour is multiplied in. Draw lays the widgets out for
 * the painter's size and DrawWidgets paints them in list order, so later entries cover earlier
 * ones. Helpers derive shades, outlines and highlights from that one colour, which keeps a
 * widget's parts matched when it is tinted, faded or greyed. No state is kept between frames.
 */
#include "frontend/ui_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"

namespace app {

namespace {

// What a sprite name is drawn as.
enum class Look { Plain, Background, Button, Panel, Overlay, Frame, Lock, Gauge, Field, Picture };

// Changes only ASCII letters, whatever the locale; other bytes, such as those of UTF-8 text, pass
// through as they are.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool Has(const std::string& s, std::string_view part) {
    return s.find(part) != std::string::npos;
}

// The first match wins, so the order of the tests matters. "Button_Locked" is a Button and not a
// Lock, and "loading_screen_1" is a Background while plain "loading" is an Overlay. "lock" must be
// the whole name or a "_lock" ending, so "block" falls through to Picture. A new test placed early
// can change the look of names that match a later one.
Look LookOf(std::string_view spriteName) {
    if (spriteName.empty()) return Look::Plain;
    const std::string n = Lower(spriteName);
    if (Has(n, "background") || n.starts_with("loading_screen") || n.starts_with("splash"))
        return Look::Background;
    // Level tiles are buttons with a picture of their state.
    if (n.starts_with("button") || n.starts_with("level")) return Look::Button;
    if (Has(n, "panel") || Has(n, "card") || Has(n, "dialog")) return Look::Panel;
    if (Has(n, "dim") || n == "loading" || Has(n, "overlay") || Has(n, "shade")) return Look::Overlay;
    if (Has(n, "frame")) return Look::Frame;
    if (n == "lock" || n.ends_with("_lock")) return Look::Lock;
    if (Has(n, "fuel") || Has(n, "gauge") || Has(n, "bar")) return Look::Gauge;
    if (Has(n, "input") || Has(n, "field")) return Look::Field;
    return Look::Picture;
}

uint32_t Hash(std::string_view s) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (char c : s) {
        // The cast makes bytes above 127 hash alike whether char is signed or not, so colours stay
        // the same across platforms.
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

// Expects a hue of 0 or more, as Hue supplies. The circle is cut into six sectors of 60 degrees; c
// is the strongest channel, x the second, and m lifts all three to the wanted brightness. For hue
// 120, s = 0.5, v = 1: h = 2, c = 0.5, x = 0, m = 0.5, giving the light green (0.5, 1, 0.5).
eng::Color Hsv(float hueDegrees, float s, float v) {
    const float h = std::fmod(hueDegrees, 360.0f) / 60.0f;
    const float c = v * s;
    const float x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1));
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    const float m = v - c;
    return {r + m, g + m, b + m, 1};
}

// The same name gives the same hue, from 0 to 359, on each run. The name is hashed as spelled, so
// two spellings differing only in case share a look but can differ in colour. Each salt step drops
// five more low bits to get another hue from the same hash; the shift must stay below 32, so salt
// can be at most 6.
float Hue(std::string_view name, int salt = 0) {
    return static_cast<float>((Hash(name) >> (salt * 5)) % 360u);
}

eng::Color Mul(const eng::Color& a, const eng::Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
// Scales the colour channels only; alpha is kept, so shaded parts stay as transparent as the
// colour they come from.
eng::Color Shade(const eng::Color& c, float f) {
    return {c.r * f, c.g * f, c.b * f, c.a};
}
eng::Color Tint(const eng::Color& c, float towardsWhite) {
    return {c.r + (1 - c.r) * towardsWhite, c.g + (1 - c.g) * towardsWhite, c.b + (1 - c.b) * towardsWhite,
            c.a};
}
eng::Color WithAlpha(const eng::Color& c, float a) {
    return {c.r, c.g, c.b, a};
}

float Thickness(const LaidOutWidget& w, float canvasUnits) {
    return std::max(1.0f, std::round(canvasUnits * w.scale));
}

// Looks at direct children only; text deeper in the tree does not count.
bool HasTextChild(const eng::GameObject& go) {
    const eng::Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i)
        if (t.GetChild(i)->gameObject().GetComponent<eng::Text>()) return true;
    return false;
}

// A label under a button that cannot be pressed is drawn dimmer with it.
bool UnderDisabledButton(const eng::GameObject& go) {
    // The search starts at the object itself and the nearest button decides, even if another one
    // further up is disabled. It ends at the first canvas.
    for (const eng::Transform* t = &go.transform(); t; t = t->parent()) {
        if (const auto* b = t->gameObject().GetComponent<eng::Button>()) return !b->interactable;
        if (t->gameObject().GetComponent<eng::Canvas>()) break;
    }
    return false;
}

// Whether the interface draws something solid behind a label (its own or an enclosing image); a
// label without one stands straight over the 3D world.
bool OnAnImage(const eng::GameObject& go) {
    // A faint image does not end the search: with an alpha of 0.4 it is passed over, and a more
    // solid one further up can still count.
    for (const eng::Transform* t = &go.transform(); t; t = t->parent()) {
        if (const auto* image = t->gameObject().GetComponent<eng::Image>();
            image && image->enabled() && UiView::ImageColor(*image).a >= 0.5f)
            return true;
        if (t->gameObject().GetComponent<eng::Canvas>()) break;
    }
    return false;
}

// Fills the whole rectangle first, then adds a simple figure chosen by the start of the name.
// Sizes built on m, the shorter side, keep round parts round in a stretched rectangle. Screen y
// grows downwards, so larger fractions of r.h lie lower.
void DrawPicture(Painter& p, const ScreenRect& r, const std::string& name, const eng::Color& c) {
    p.FillRect(r, c);
    const std::string n = Lower(name);
    const float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f, m = std::min(r.w, r.h);
    const eng::Color dark = Shade(c, 0.6f);
    if (n.starts_with("flag")) {
        // Three bands in colours of their own, so each country looks different.
        for (int i = 0; i < 3; ++i) {
            // Salts 1 to 3 give each band its own hue, apart from the unsalted hue used for the
            // base colour.
            const eng::Color band = WithAlpha(Hsv(Hue(name, i + 1), 0.55f, 0.92f), c.a);
            // The extra half pixel makes a band overlap the next one, so rounding leaves no gap
            // between them.
            p.FillRect({r.x, r.y + r.h * static_cast<float>(i) / 3, r.w, r.h / 3 + 0.5f}, band);
        }
    } else if (n.starts_with("avatar")) {
        p.FillCircle({cx, r.y + r.h * 0.38f}, m * 0.18f, dark);
        p.FillPolygon({{cx - m * 0.3f, r.y + r.h * 0.85f},
                       {cx - m * 0.18f, r.y + r.h * 0.6f},
                       {cx + m * 0.18f, r.y + r.h * 0.6f},
                       {cx + m * 0.3f, r.y + r.h * 0.85f}},
                      dark);
    } else if (n.starts_with("vehicle") || n.starts_with("truck")) {
        // The line where load and cab end and on which the wheels are centred. In a rectangle 100
        // high it lies at 72: the load runs from 30 to 72 and the cab from 42 to 72.
        const float base = r.y + r.h * 0.72f;
        p.FillRect({r.x + r.w * 0.12f, r.y + r.h * 0.3f, r.w * 0.5f, base - (r.y + r.h * 0.3f)}, dark);
        p.FillRect({r.x + r.w * 0.64f, r.y + r.h * 0.42f, r.w * 0.24f, base - (r.y + r.h * 0.42f)},
                   Shade(c, 0.45f));
        p.FillRect({r.x + r.w * 0.72f, r.y + r.h * 0.46f, r.w * 0.1f, r.h * 0.1f}, Tint(c, 0.6f));
        for (float fx : {0.24f, 0.5f, 0.76f})
            p.FillCircle({r.x + r.w * fx, base}, m * 0.09f, eng::Color(0.15f, 0.15f, 0.15f, c.a));
    } else if (n.starts_with("steering") || n.starts_with("wheel")) {
        p.FillCircle({cx, cy}, m * 0.42f, dark);
        // A smaller disc in the base colour over the dark one leaves a ring, so the spokes and hub
        // must be drawn after it.
        p.FillCircle({cx, cy}, m * 0.32f, c);
        p.Line({cx - m * 0.34f, cy}, {cx + m * 0.34f, cy}, dark, std::max(2.0f, m * 0.07f));
        p.Line({cx, cy}, {cx, cy + m * 0.34f}, dark, std::max(2.0f, m * 0.07f));
        p.FillCircle({cx, cy}, m * 0.1f, dark);
    } else if (n.starts_with("pedal") || n.starts_with("brake")) {
        const ScreenRect pad{r.x + r.w * 0.22f, r.y + r.h * 0.12f, r.w * 0.56f, r.h * 0.76f};
        p.FillRect(pad, dark);
        // Runs from 1 to 4, which puts four ribs at the fifths of the pad and none on its edges.
        for (int i = 1; i < 5; ++i) {
            const float y = pad.y + pad.h * static_cast<float>(i) / 5;
            p.FillRect({pad.x + pad.w * 0.15f, y - 1, pad.w * 0.7f, std::max(2.0f, pad.h * 0.04f)},
                       Tint(c, 0.3f));
        }
    } else if (n.starts_with("logo")) {
        p.FillPolygon(
            {{cx, cy - m * 0.35f}, {cx + m * 0.35f, cy}, {cx, cy + m * 0.35f}, {cx - m * 0.35f, cy}}, dark);
    } else {
        p.FillCircle({cx, cy}, m * 0.25f, Tint(c, 0.35f));
    }
}

void DrawLock(Painter& p, const ScreenRect& r, const eng::Color& c, float line) {
    // A padlock in the top right corner, so the tile's number still shows.
    const float s = std::min(r.w, r.h) * 0.36f;
    const float pad = std::min(r.w, r.h) * 0.06f;
    // For a 100x100 tile, s is 36 and pad 6, so the body starts at x = 58, y = 20.4 and is 36
    // wide; the 14.4 above it are left for the shackle.
    const ScreenRect body{r.Right() - pad - s, r.y + pad + s * 0.4f, s, s * 0.62f};
    const eng::Color dark = Shade(c, 0.5f);
    const float t = std::max(line, s * 0.12f);
    const float lx = body.x + s * 0.22f, rx = body.Right() - s * 0.22f, top = r.y + pad;
    p.Line({lx, body.y}, {lx, top + t * 0.5f}, dark, t);
    p.Line({rx, body.y}, {rx, top + t * 0.5f}, dark, t);
    // Reaching half a thickness past each leg closes the two upper corners.
    p.Line({lx - t * 0.5f, top + t * 0.5f}, {rx + t * 0.5f, top + t * 0.5f}, dark, t);
    p.FillRect(body, c);
    p.OutlineRect(body, dark, std::max(1.0f, t * 0.5f));
}

}  // namespace

// Plain and overlay sprites give white, which leaves the image's own colour unchanged when
// ImageColor multiplies the two. The other looks take their hue from the name, except fields,
// which are near white; saturation and brightness are fixed per look, so sprites of one kind
// match.
eng::Color UiView::SpriteColor(std::string_view name) {
    const float hue = Hue(name);
    switch (LookOf(name)) {
        case Look::Plain:
        case Look::Overlay:
            return eng::Color::white();
        case Look::Background:
            // Light enough for the dark titles drawn straight on it.
            return Hsv(hue, 0.22f, 0.82f);
        case Look::Button:
            // Locked buttons keep their hue but lose nearly all saturation, 0.08 against 0.42.
            if (Has(Lower(name), "locked")) return Hsv(hue, 0.08f, 0.8f);
            return Hsv(hue, 0.42f, 0.97f);
        case Look::Panel:
            return Hsv(hue, 0.1f, 0.96f);
        case Look::Frame:
            return Hsv(hue, 0.75f, 0.95f);
        case Look::Lock:
            return Hsv(hue, 0.6f, 0.92f);
        case Look::Gauge:
            return Hsv(hue, 0.75f, 0.95f);
        case Look::Field:
            return {0.98f, 0.98f, 0.98f, 1};
        case Look::Picture:
            return Hsv(hue, 0.4f, 0.9f);
    }
    return eng::Color::white();
}

eng::Color UiView::ImageColor(const eng::Image& image) {
    return Mul(SpriteColor(image.sprite.name()), image.color);
}

// Moves a colour 85 percent of the way to a grey between 0.5 and 0.8, so dark and bright buttons
// end up close together with a trace of their hue. Pure red has lum 0.3 and g 0.59, and becomes
// about (0.65, 0.50, 0.50). Alpha is kept.
eng::Color UiView::Greyed(const eng::Color& c) {
    const float lum = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    const float g = 0.5f + 0.3f * lum;
    constexpr float k = 0.85f;
    return {c.r + (g - c.r) * k, c.g + (g - c.g) * k, c.b + (g - c.b) * k, c.a};
}

void UiView::Draw(Painter& painter, const eng::Engine& engine) {
    // Built from the painter's current size on each call, so a resized window needs no extra step.
    const UiLayout layout(painter.width(), painter.height());
    DrawWidgets(painter, layout.Collect(engine));
}

void UiView::DrawWidgets(Painter& painter, const std::vector<LaidOutWidget>& widgets) {
    for (const LaidOutWidget& w : widgets) {
        const eng::GameObject& go = *w.object;
        const auto* button = go.GetComponent<eng::Button>();
        // Only a button on the same object greys the image, while labels below look further up
        // through UnderDisabledButton.
        const bool greyed = button && !button->interactable;
        // Image, then slider, then text: an object carrying several of them shows its text on top.
        if (const auto* image = go.GetComponent<eng::Image>(); image && image->enabled())
            DrawImage(painter, w, *image, greyed);
        if (const auto* slider = go.GetComponent<eng::Slider>(); slider && slider->enabled())
            DrawSlider(painter, w, *slider);
        if (const auto* text = go.GetComponent<eng::Text>(); text && text->enabled())
            DrawText(painter, w, *text, UnderDisabledButton(go), !OnAnImage(go));
    }
}

void UiView::DrawImage(Painter& p, const LaidOutWidget& w, const eng::Image& image, bool greyed) {
    eng::Color c = ImageColor(image);
    if (c.a <= 0) return;
    if (greyed) c = Greyed(c);
    const ScreenRect& r = w.rect;
    const std::string& name = image.sprite.name();
    const Look look = LookOf(name);

    // Comes before the looks, so a partly filled image of any name is drawn as a gauge, without a
    // caption. At 0.25 a track 200 wide gets 50 bright pixels; at 1 the sprite's usual look
    // returns.
    if (image.fillAmount() < 1) {
        // A gauge: the empty track dim, the filled part from the left bright.
        p.FillRect(r, Shade(c, 0.3f));
        p.FillRect({r.x, r.y, r.w * image.fillAmount(), r.h}, c);
        p.OutlineRect(r, Shade(c, 0.5f), Thickness(w, 3));
        return;
    }

    switch (look) {
        case Look::Plain:
        case Look::Overlay:
            p.FillRect(r, c);
            break;
        case Look::Background:
            // A soft top-to-bottom fall of light.
            p.FillGradient(r, Tint(c, 0.12f), Shade(Tint(c, 0.12f), 0.86f));
            break;
        case Look::Button: {
            const float t = Thickness(w, 3);
            p.FillRect(r, c);
            // A darker strip over the lowest fifth and a light one along the top make the button
            // look raised. The outline comes last so that the strips do not cover it.
            p.FillRect({r.x, r.y + r.h * 0.8f, r.w, r.h * 0.2f}, Shade(c, 0.86f));
            p.FillRect({r.x, r.y, r.w, std::max(1.0f, r.h * 0.08f)}, Tint(c, 0.35f));
            p.OutlineRect(r, Shade(c, 0.62f), t);
            break;
        }
        case Look::Panel:
            p.FillRect(r, c);
            p.OutlineRect(r, Shade(c, 0.7f), Thickness(w, 6));
            break;
        case Look::Frame:
            // Only the border is painted, so whatever was drawn earlier shows through the middle.
            p.OutlineRect(r, c, Thickness(w, 8));
            break;
        case Look::Lock:
            DrawLock(p, r, c, Thickness(w, 4));
            break;
        case Look::Gauge:
            p.FillRect(r, c);
            p.OutlineRect(r, Shade(c, 0.5f), Thickness(w, 3));
            break;
        case Look::Field:
            p.FillRect(r, c);
            p.OutlineRect(r, Shade(c, 0.6f), Thickness(w, 3));
            break;
        case Look::Picture:
            DrawPicture(p, r, name, c);
            break;
    }

    // Stand-in pictures say what they stand for, unless a label of their own says it already.
    if (look == Look::Picture && !HasTextChild(*w.object)) {
        // The caption follows the picture's height within limits: 100 pixels give 13, 40 would
        // give 5.2 and are raised to 8, 200 would give 26 and are cut to 22.
        const int px = static_cast<int>(std::clamp(r.h * 0.13f, 8.0f, 22.0f));
        const float lh = p.LineHeight(px);
        // A picture no taller than one line of text gets no caption, as the text would stick out
        // of it.
        if (lh < r.h)
            p.DrawText(name, {r.x, r.Bottom() - lh - r.h * 0.03f, r.w, lh}, px,
                       eng::Color(0.15f, 0.15f, 0.15f, c.a), HAlign::Center, VAlign::Top);
    }
}

void UiView::DrawSlider(Painter& p, const LaidOutWidget& w, const eng::Slider& slider) {
    const ScreenRect& r = w.rect;
    if (r.w <= 0 || r.h <= 0) return;
    // Limiting the radius to half the width keeps the travel below, r.w - 2 * handle, from going
    // negative on narrow sliders.
    const float handle = std::min(r.h * 0.45f, r.w * 0.5f);
    const float track = std::max(2.0f, r.h * 0.26f);
    const float cy = r.y + r.h * 0.5f;
    // Keeps the whole handle inside the rectangle for values from 0 to 1. With r.x = 0, 200 wide
    // and 40 high, handle is 18 and hx runs from 18 to 182, with 100 at the middle.
    const float hx = r.x + handle + slider.normalizedValue() * (r.w - 2 * handle);
    p.FillRect({r.x, cy - track * 0.5f, r.w, track}, eng::Color(0.52f, 0.56f, 0.63f, 1));
    p.FillRect({r.x, cy - track * 0.5f, hx - r.x, track}, eng::Color(0.22f, 0.52f, 0.93f, 1));
    p.FillCircle({hx, cy}, handle, eng::Color(0.25f, 0.3f, 0.38f, 1));
    // The smaller light disc leaves a dark rim a fifth of the radius wide.
    p.FillCircle({hx, cy}, handle * 0.8f, eng::Color(0.97f, 0.97f, 0.98f, 1));
}

void UiView::DrawText(Painter& p, const LaidOutWidget& w, const eng::Text& text, bool dimmed,
                      bool overWorld) {
    const int px = static_cast<int>(std::lround(static_cast<float>(text.shownFontSize()) * w.scale));
    // Text that rounds to less than one pixel is skipped before any lines are laid out.
    if (px < 1) return;
    eng::Color c = text.color;
    // Dimming comes before the halo colours are worked out, so a disabled label's halo fades with
    // it.
    if (dimmed) c.a *= 0.45f;
    if (c.a <= 0) return;
    const std::vector<std::string> lines = text.VisibleLines();
    // Also protects the line count below: size() - 1 on an empty list would wrap to a huge number.
    if (lines.empty()) return;
    HAlign h;
    VAlign v;
    ParseAlignment(text.alignment, h, v);
    const float lineHeight = p.LineHeight(px);
    const float step = lineHeight * text.lineSpacing;
    // The last line adds its height but no spacing after it. Three lines of height 20 at spacing
    // 1.5 give a step of 30 and a block of 80, so middle and bottom alignment fit the visible
    // text.
    const float block = step * static_cast<float>(lines.size() - 1) + lineHeight;
    const ScreenRect& r = w.rect;
    float y = r.y;
    // A block taller than its rectangle makes the offset negative and spills equally over top and
    // bottom.
    if (v == VAlign::Middle) y = r.y + (r.h - block) * 0.5f;
    if (v == VAlign::Bottom) y = r.Bottom() - block;
    // Over the world (a night road, a bright sky) a label gets a halo of the opposite lightness,
    // so dark grey and white labels both read over whatever is behind them.
    const float luma = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    const eng::Color halo = luma < 0.5f ? eng::Color(0.97f, 0.97f, 0.95f, 0.85f * c.a)
                                        : eng::Color(0.05f, 0.05f, 0.07f, 0.75f * c.a);
    // Grows with the text: sizes up to 23 get 1 pixel, 24 gets 2 and 40 gets 3.
    const float o = std::max(1.0f, std::round(static_cast<float>(px) / 16.0f));
    for (const std::string& line : lines) {
        if (overWorld) {
            // Eight shifted copies surround the line on all sides and corners; the real text is
            // drawn after them so that it stays on top.
            for (const auto& [dx, dy] :
                 {std::pair{-o, 0.0f}, {o, 0.0f}, {0.0f, -o}, {0.0f, o}, {-o, -o}, {o, -o}, {-o, o}, {o, o}})
                p.DrawText(line, {r.x + dx, y + dy, r.w, lineHeight}, px, halo, h, VAlign::Top);
        }
        // The rectangle is one line high and aligned to its top, because y already holds the
        // vertical alignment; only the horizontal one is left to the painter.
        p.DrawText(line, {r.x, y, r.w, lineHeight}, px, c, h, VAlign::Top);
        y += step;
    }
}

}  // namespace app
