#pragma once
// The interface widgets scene data places on a canvas. They hold what the window front-end needs
// to lay out and draw the panels; pressing, sliding and pointer events are methods here so the
// front-end, tests and scripted sessions all drive them the same way.
#include <string>

#include "platform/engine/registry.h"
#include "platform/math/color.h"
#include "platform/math/vector3.h"
#include "platform/media/assets.h"
#include "platform/ui/events.h"

namespace eng {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// Placement of a widget inside its parent's rectangle. Vectors use x and y only (z is ignored):
// anchors and pivot are fractions of the parent (0.5 = centre), the size is in canvas pixels.
class RectTransform : public Component {
    ENG_COMPONENT(RectTransform)
  public:
    Vector3 anchoredPosition;
    Vector3 sizeDelta{100, 100, 0};  // width, height
    Vector3 anchorMin{0.5f, 0.5f, 0};
    Vector3 anchorMax{0.5f, 0.5f, 0};
    Vector3 pivot{0.5f, 0.5f, 0};

    // The widget's own rectangle, relative to its pivot.
    Rect rect() const;
};

// The kept-to-0..1 value behind Image::fillAmount: scene data and text both clamp, NaN is 0.
struct UnitInterval {
    float value = 1;
    static float Clamp(float v);
};

template <>
struct ValueTraits<UnitInterval> : PlainTraits<UnitInterval> {
    static std::string Name() { return "float 0..1"; }
    // null (how a NaN would be written) reads as 0.
    static void FromJson(UnitInterval& v, const Json& j, const ReadContext&) {
        v.value = j.is_null() ? 0.0f : UnitInterval::Clamp(detail::ReadFloat(j));
    }
    static Json ToJson(const UnitInterval& v) { return v.value; }
    static bool FromText(UnitInterval& v, std::string_view t);
};

class Text : public Component {
    ENG_COMPONENT(Text)
  public:
    std::string text;
    int fontSize = 14;
    Color color{0.196f, 0.196f, 0.196f, 1};  // dark grey, as a new label starts
    std::string alignment = "UpperLeft";     // UpperLeft .. LowerRight, as the front-end knows them
    bool wrap = true;
};

class Image : public Component {
    ENG_COMPONENT(Image)
  public:
    Sprite sprite;
    Color color = Color::white();

    // How much of a filled image shows (a fuel gauge): kept in 0..1, NaN stores 0.
    float fillAmount() const { return fill_.value; }
    void SetFillAmount(float amount) { fill_.value = UnitInterval::Clamp(amount); }

  private:
    UnitInterval fill_;
};

class Button : public Component {
    ENG_COMPONENT(Button)
  public:
    bool interactable = true;
    Event onClick;

    // A tap: runs onClick when the button is active, enabled and interactable; otherwise nothing.
    void Press();
    bool IsInteractable() const { return interactable; }
};

class Slider : public Component {
    ENG_COMPONENT(Slider)
  public:
    float minValue = 0;
    float maxValue = 1;
    FloatEvent onValueChanged;

    // Always within minValue..maxValue, even after the limits change.
    float value() const;
    float normalizedValue() const;
    // Clamps, and runs onValueChanged with the new value when it changed (NaN counts as minValue).
    void SetValue(float v);
    void SetValueWithoutNotify(float v);

  private:
    float Clamped(float v) const;
    float value_ = 0;
};

// Pointer events on a widget, each with its own bound calls (a brake pedal acts on down and up).
class EventTrigger : public Component {
    ENG_COMPONENT(EventTrigger)
  public:
    Event onPointerDown;
    Event onPointerUp;
    Event onPointerClick;

    // Each runs its event while the trigger is active and enabled; otherwise nothing.
    void PointerDown();
    void PointerUp();
    void PointerClick();
};

// The root of a panel; widgets are laid out against the reference size and scaled to the window.
class Canvas : public Component {
    ENG_COMPONENT(Canvas)
  public:
    int sortingOrder = 0;  // canvases draw in rising order
    int referenceWidth = 1920;
    int referenceHeight = 1080;
};

}  // namespace eng
