#include "platform/ui/widgets.h"

#include <cmath>
#include <cstdlib>

namespace eng {

Rect RectTransform::rect() const {
    const float w = sizeDelta.x, h = sizeDelta.y;
    return {-pivot.x * w, -pivot.y * h, w, h};
}

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
    t.field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot);
}

float UnitInterval::Clamp(float v) {
    if (std::isnan(v)) return 0;
    return v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
}

bool ValueTraits<UnitInterval>::FromText(UnitInterval& v, std::string_view t) {
    // Unlike plain floats, "nan" and "inf" are taken here: they clamp like any other value.
    if (t.empty()) return false;
    std::string s(t);
    char* end = nullptr;
    float f = std::strtof(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return false;
    v.value = UnitInterval::Clamp(f);
    return true;
}

void Text::Describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment)
        .field("wrap", &Text::wrap);
}

void Image::Describe(TypeBuilder<Image>& t) {
    t.field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("fillAmount", &Image::fill_)
        .op("SetFillAmount", &Image::SetFillAmount);
}

void Button::Describe(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .op("Press", &Button::Press);
}

void Button::Press() {
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.Invoke();
}

void Slider::Describe(TypeBuilder<Slider>& t) {
    t.field("value", &Slider::value_)
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("onValueChanged", &Slider::onValueChanged)
        .op("SetValue", &Slider::SetValue);
}

float Slider::Clamped(float v) const {
    const float lo = std::fmin(minValue, maxValue), hi = std::fmax(minValue, maxValue);
    if (std::isnan(v)) return lo;
    return v < lo ? lo : (v > hi ? hi : v);
}

float Slider::value() const {
    return Clamped(value_);
}

float Slider::normalizedValue() const {
    const float span = maxValue - minValue;
    return span == 0 ? 0.0f : (value() - minValue) / span;
}

void Slider::SetValue(float v) {
    const float before = value();
    value_ = Clamped(v);
    if (value_ != before) onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clamped(v);
}

void EventTrigger::Describe(TypeBuilder<EventTrigger>& t) {
    t.field("onPointerDown", &EventTrigger::onPointerDown)
        .field("onPointerUp", &EventTrigger::onPointerUp)
        .field("onPointerClick", &EventTrigger::onPointerClick)
        .op("PointerDown", &EventTrigger::PointerDown)
        .op("PointerUp", &EventTrigger::PointerUp)
        .op("PointerClick", &EventTrigger::PointerClick);
}

void EventTrigger::PointerDown() {
    if (isActiveAndEnabled()) onPointerDown.Invoke();
}
void EventTrigger::PointerUp() {
    if (isActiveAndEnabled()) onPointerUp.Invoke();
}
void EventTrigger::PointerClick() {
    if (isActiveAndEnabled()) onPointerClick.Invoke();
}

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.field("sortingOrder", &Canvas::sortingOrder)
        .field("referenceWidth", &Canvas::referenceWidth)
        .field("referenceHeight", &Canvas::referenceHeight);
}

}  // namespace eng
