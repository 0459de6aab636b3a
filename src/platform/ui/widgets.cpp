/*
 * Gives the interface widgets their behaviour: boxes sized from their parents, text fitted into
 * those boxes, and presses, slider moves, pointer events and typed text turned into calls or
 * changes. Text reads RectTransform::rect to wrap, shrink and cut its lines, with WrapText and
 * TextMetrics doing the measuring. Button, Slider and EventTrigger update their own state before
 * they invoke their events, because the calls bound there may come back into the same widget.
 * InputField edits the string of a Text component and shows its placeholder while that string is
 * empty.
 */
#include "platform/ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/engine/game_object.h"
#include "platform/ui/text_metrics.h"

namespace eng {

// Looks at the direct parent only and leaves both outputs untouched when it returns false;
// SetSizeWithCurrentAnchors relies on that to keep its zeros. The parent's rect() asks its own
// parent in turn, so a size is worked out up the chain on every call.
bool RectTransform::ParentSize(float& width, float& height) const {
    const Transform* parent = transform().parent();
    const RectTransform* p = parent ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
    if (!p) return false;
    const Rect r = p->rect();
    width = r.width;
    height = r.height;
    return true;
}

// The size is sizeDelta plus the share of the parent the anchors span. In a parent 800 wide,
// anchors 0 and 1 with sizeDelta.x -20 give 780. The origin is the pivot, so a pivot of 0.5 puts x
// at -390.
Rect RectTransform::rect() const {
    float w = sizeDelta.x, h = sizeDelta.y;
    float pw = 0, ph = 0;
    if (ParentSize(pw, ph)) {
        w += pw * (anchorMax.x - anchorMin.x);
        h += ph * (anchorMax.y - anchorMin.y);
    } else if (const Canvas* canvas = GetComponent<Canvas>()) {
        // A root canvas is as large as the size it lays its widgets out in.
        w = canvas->width();
        h = canvas->height();
    }
    return {-pivot.x * w, -pivot.y * h, w, h};
}

// Solves rect() for sizeDelta: to be 300 wide in a parent 800 wide with anchors 0.25 and 0.75,
// sizeDelta.x becomes 300 - 400 = -100. Without a sized parent the size is stored as it is.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    float pw = 0, ph = 0;
    ParentSize(pw, ph);
    if (axis == Axis::Horizontal)
        sizeDelta.x = size - pw * (anchorMax.x - anchorMin.x);
    else
        sizeDelta.y = size - ph * (anchorMax.y - anchorMin.y);
}

void RectTransform::SetSize(float width, float height) {
    SetSizeWithCurrentAnchors(Axis::Horizontal, width);
    SetSizeWithCurrentAnchors(Axis::Vertical, height);
}

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
    t.field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot);
}

// NaN needs its own test: it fails both comparisons below and would come out unchanged.
float UnitInterval::Clamp(float v) {
    if (std::isnan(v)) return 0;
    return v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
}

bool ValueTraits<UnitInterval>::FromText(UnitInterval& v, std::string_view t) {
    // Unlike plain floats, "nan" and "inf" are taken here: they clamp like any other value.
    if (t.empty()) return false;
    // strtof needs a null-terminated string, and it must consume all of it: "0.5x" is refused and
    // leaves `v` alone, while "2" is accepted and becomes 1.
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
        .field("wrap", &Text::wrap)
        .field("overflow", &Text::overflow)
        .field("lineSpacing", &Text::lineSpacing)
        .field("minFontSize", &Text::minFontSize);
}

float Text::BoxWidth() const {
    const RectTransform* r = GetComponent<RectTransform>();
    return r ? r->rect().width : 0.0f;
}

// Tries sizes from fontSize downwards and takes the first that fits. minFontSize itself is
// returned without a test, so text may still be too large there. With the fallback metric,
// "Settings" in a box 60 wide is 64 wide at size 16 and 60 at 15, so 15 is taken if the height
// allows. Shrinking is off when minFontSize is not between 0 and fontSize.
int Text::shownFontSize() const {
    if (minFontSize <= 0 || minFontSize >= fontSize || text.empty()) return fontSize;
    const RectTransform* r = GetComponent<RectTransform>();
    if (!r) return fontSize;
    const float width = r->rect().width, height = r->rect().height;
    TextMetrics& metrics = TextMetrics::Get();
    for (int size = fontSize; size > minFontSize; --size) {
        // Fits: every word on a line of its own at most (no word broken), every line inside the box.
        bool fits = true;
        const auto lines = WrapText(text, wrap ? width : 0.0f, size, metrics);
        for (const std::string& line : lines)
            fits = fits && (width <= 0 || metrics.Width(line, size) <= width);
        // WrapText breaks an overlong word into pieces that fit, so the line test above would
        // accept it. Here each word is measured whole, which makes the font shrink before a word
        // is broken.
        if (fits && wrap && width > 0) {
            for (const std::string& word : WrapText(text, 0, size, metrics)) {
                size_t from = 0;
                while (fits && from <= word.size()) {
                    // find gives npos after the last space; min turns that into the word's end,
                    // and `from` then passes the size and ends the loop.
                    const size_t to = std::min(word.find(' ', from), word.size());
                    fits = metrics.Width(std::string_view(word).substr(from, to - from), size) <= width;
                    from = to + 1;
                }
            }
        }
        const float step = metrics.LineHeight(size) * lineSpacing;
        // The small slack keeps text that fills the height exactly from being refused through
        // float rounding.
        if (fits && static_cast<float>(lines.size()) * step <= height + 1e-3f) return size;
    }
    return minFontSize;
}

float Text::LineStep() const {
    return TextMetrics::Get().LineHeight(shownFontSize()) * lineSpacing;
}

std::vector<std::string> Text::Lines() const {
    return WrapText(text, wrap ? BoxWidth() : 0.0f, shownFontSize(), TextMetrics::Get());
}

std::vector<std::string> Text::VisibleLines() const {
    std::vector<std::string> lines = Lines();
    // Shrinking text is not cut, even when it is still too tall at minFontSize.
    if (overflow || minFontSize > 0) return lines;
    const RectTransform* r = GetComponent<RectTransform>();
    if (!r) return lines;
    const float step = LineStep();
    // Guards the division below: a lineSpacing of 0 would make the step 0.
    if (step <= 0) return lines;
    // A line shows when it fits whole; the tiny slack keeps an exact fit from being cut by rounding.
    const auto fit = static_cast<size_t>(std::floor(r->rect().height / step + 1e-4f));
    if (lines.size() > fit) lines.resize(fit);
    return lines;
}

// Counts lines as wrapped at the box's present width, so set the width before asking for the
// height.
float Text::preferredHeight() const {
    return static_cast<float>(Lines().size()) * LineStep();
}

float Text::preferredWidth() const {
    float widest = 0;
    const int size = shownFontSize();
    // A width limit of 0 breaks only at '\n', so this is the width the text would need to stay
    // unwrapped, at the size now shown.
    for (const std::string& line : WrapText(text, 0, size, TextMetrics::Get()))
        widest = std::fmax(widest, TextMetrics::Get().Width(line, size));
    return widest;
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

void Button::OnEnable() {
    shownFrame_ = Time::frameSerial();
    // Notes whether a tap was recorded in the very frame this button came up; a tapFrame_ of 0
    // does not count as one.
    shownAfterATap_ = tapFrame_ != 0 && tapFrame_ == shownFrame_;
}

void Button::Press() {
    if (!interactable || !isActiveAndEnabled()) return;
    // Refuses a press in the frame the button appeared if a tap came before it in that frame. The
    // flag needs no reset: once frameSerial moves on, the comparison fails.
    if (shownAfterATap_ && shownFrame_ == Time::frameSerial()) return;
    OnePressPerFrame* panel = GetComponentInParent<OnePressPerFrame>();
    // Take() stands last because asking may use up the panel's press. A button with PressesFreely,
    // or one under a disabled panel, does not reach it.
    if (panel && panel->isActiveAndEnabled() && !GetComponent<PressesFreely>() && !panel->Take()) return;
    // Recorded before onClick runs, so an OnEnable set off by the click can already see the tap.
    tapFrame_ = Time::frameSerial();
    onClick.Invoke();
}

// This type and PressesFreely expose no fields or operations; Press looks them up by type.
void OnePressPerFrame::Describe(TypeBuilder<OnePressPerFrame>&) {}
void PressesFreely::Describe(TypeBuilder<PressesFreely>&) {}

void Slider::Describe(TypeBuilder<Slider>& t) {
    t.field("value", &Slider::value_)
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("onValueChanged", &Slider::onValueChanged)
        .op("SetValue", &Slider::SetValue);
}

// fmin and fmax let the range be given backwards, with minValue above maxValue. NaN goes to the
// lower end.
float Slider::Clamped(float v) const {
    const float lo = std::fmin(minValue, maxValue), hi = std::fmax(minValue, maxValue);
    if (std::isnan(v)) return lo;
    return v < lo ? lo : (v > hi ? hi : v);
}

// Clamps on reading as well, since value_ is a described field and the limits can change after it
// was stored.
float Slider::value() const {
    return Clamped(value_);
}

// Measured from minValue even when the range runs backwards: from 10 to 0, a value of 4 gives (4 -
// 10) / -10 = 0.6. An empty range gives 0 rather than a division by zero.
float Slider::normalizedValue() const {
    const float span = maxValue - minValue;
    return span == 0 ? 0.0f : (value() - minValue) / span;
}

// Compares clamped values, so pushing a 0..1 slider at 1 to 5 notifies nobody. The new value is
// stored first, so a listener that reads the slider sees it, and one that sets the same value
// again starts no loop.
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
    Dispatch(EventTriggerType::PointerDown, {});
}
void EventTrigger::PointerUp() {
    Dispatch(EventTriggerType::PointerUp, {});
}
void EventTrigger::PointerClick() {
    Dispatch(EventTriggerType::PointerClick, {});
}

// Keeps presses and releases paired when the trigger is disabled in mid-press. If pointer 3 is
// down at that moment, OnDisable sends its release and puts 3 in letGo_; the real release later
// finds 3 there and is dropped.
void EventTrigger::Dispatch(EventTriggerType type, const PointerEventData& data) {
    if (type == EventTriggerType::PointerUp) {
        // The release of a pointer let go when the trigger went away: already heard.
        if (auto it = std::find(letGo_.begin(), letGo_.end(), data.pointerId); it != letGo_.end()) {
            letGo_.erase(it);
            return;
        }
    }
    // Comes after the letGo_ check, because the real release may arrive while the trigger is still
    // disabled and has to clear its entry even then.
    if (!isActiveAndEnabled()) return;
    if (type == EventTriggerType::PointerDown) {
        // A new press of a pointer that was let go: its old release is not coming here any more.
        std::erase(letGo_, data.pointerId);
        held_.push_back(data.pointerId);
    } else if (type == EventTriggerType::PointerUp) {
        // A release with no recorded press is still passed on to Run; it just has nothing to
        // remove.
        if (auto it = std::find(held_.begin(), held_.end(), data.pointerId); it != held_.end())
            held_.erase(it);
    }
    Run(type, data);
}

void EventTrigger::OnDisable() {
    // The list is taken out first, so the callbacks run below cannot disturb the loop if they
    // change held_.
    const std::vector<int> held = std::move(held_);
    held_.clear();
    for (int id : held) {
        letGo_.push_back(id);
        PointerEventData data;
        data.pointerId = id;
        // Calls Run directly: Dispatch would find the id just put in letGo_ and swallow this
        // release.
        Run(EventTriggerType::PointerUp, data);
    }
}

void EventTrigger::Run(EventTriggerType type, const PointerEventData& data) {
    switch (type) {
        case EventTriggerType::PointerDown:
            onPointerDown.Invoke();
            break;
        case EventTriggerType::PointerUp:
            onPointerUp.Invoke();
            break;
        case EventTriggerType::PointerClick:
            onPointerClick.Invoke();
            break;
    }
    // Work on a copy: an entry may remove entries or destroy this listener.
    const std::vector<EventTriggerEntry> current = entries_;
    for (const EventTriggerEntry& e : current) {
        // An empty callback is skipped, as calling an empty std::function throws.
        if (e.eventID != type || !e.callback) continue;
        try {
            e.callback(data);
        } catch (const std::exception& ex) {
            detail::ReportListenerFailure(ex);
        }
    }
}

// Ids count upwards and are not reused after RemoveEntry, so an old id cannot remove a newer
// entry.
int EventTrigger::AddEntry(EventTriggerType type, std::function<void(const PointerEventData&)> callback) {
    entries_.push_back({nextEntryId_, type, std::move(callback)});
    return nextEntryId_++;
}

void EventTrigger::RemoveEntry(int id) {
    std::erase_if(entries_, [id](const EventTriggerEntry& e) { return e.id == id; });
}

size_t EventTrigger::EntryCount(EventTriggerType type) const {
    return static_cast<size_t>(std::count_if(
        entries_.begin(), entries_.end(), [type](const EventTriggerEntry& e) { return e.eventID == type; }));
}

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.field("sortingOrder", &Canvas::sortingOrder)
        .field("referenceWidth", &Canvas::referenceWidth)
        .field("referenceHeight", &Canvas::referenceHeight);
}

void InputField::Describe(TypeBuilder<InputField>& t) {
    t.field("textComponent", &InputField::textComponent)
        .field("placeholder", &InputField::placeholder)
        .field("characterLimit", &InputField::characterLimit)
        .op("Append", &InputField::Append)
        .op("Backspace", &InputField::Backspace)
        .op("Focus", &InputField::Focus)
        .op("Unfocus", &InputField::Unfocus);
}

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Counts the bytes that begin a character by leaving out continuation bytes: C3 A9 is two bytes
// but counts as one.
size_t CodePoints(const std::string& s) {
    return static_cast<size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return !IsContinuation(static_cast<unsigned char>(c)); }));
}

// The length of the well-formed UTF-8 sequence at `i` and its code point; 0 when it is broken
// (stray continuation byte, overlong form, surrogate, past U+10FFFF or cut short).
size_t DecodeUtf8(const std::string& s, size_t i, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        len = 2, cp = lead & 0x1Fu, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3, cp = lead & 0x0Fu, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4, cp = lead & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if (!IsContinuation(c)) return 0;
        cp = (cp << 6) | (c & 0x3Fu);
    }
    // `min` is the smallest code point that needs this length, which catches overlong forms: C0 80
    // decodes to 0, below 0x80, and is refused. `cp` means something only when the result is not
    // 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Newline and tab fall in this range, so Append drops them and typed text stays on one line.
bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

std::string InputField::text() const {
    return textComponent ? textComponent->text : std::string();
}

// Adds what is well formed and printable, up to characterLimit code points; a limit of 0 or less
// means none. With limit 5 and "Anna" in the label, appending "\nbcd" drops the newline, adds "b"
// and stops at "c".
void InputField::Append(const std::string& utf8) {
    Text* label = textComponent.get();
    if (!label) return;
    size_t count = CodePoints(label->text);
    const auto limit = static_cast<size_t>(std::max(0, characterLimit));
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t len = DecodeUtf8(utf8, i, cp);
        if (len == 0) {
            // Moves a single byte past broken input, so a good character right after it is still
            // read.
            ++i;
            continue;
        }
        if (!IsControl(cp)) {
            if (limit > 0 && count >= limit) break;
            label->text.append(utf8, i, len);
            ++count;
        }
        i += len;
    }
    UpdatePlaceholder();
}

void InputField::Backspace() {
    Text* label = textComponent.get();
    if (!label || label->text.empty()) return;
    std::string& s = label->text;
    size_t end = s.size();
    // Steps back over continuation bytes to the lead byte, so a whole character goes: in 61 C3 A9,
    // `end` moves from 3 to 2 and the resize to 1 leaves "a".
    while (end > 0 && IsContinuation(static_cast<unsigned char>(s[end - 1])))
        --end;
    // A lone run of continuation bytes (text set by code) goes as one.
    s.resize(end > 0 ? end - 1 : 0);
    UpdatePlaceholder();
}

void InputField::Focus() {
    if (isActiveAndEnabled()) focused_ = true;
}

void InputField::OnEnable() {
    UpdatePlaceholder();
}

void InputField::OnDisable() {
    focused_ = false;
}

// The label's text can be changed directly, without Append or Backspace, so the placeholder is
// brought into line here too.
void InputField::LateUpdate() {
    UpdatePlaceholder();
}

void InputField::UpdatePlaceholder() {
    GameObject* p = placeholder.get();
    if (!p) return;
    // Without a label text() is empty, so the placeholder shows. SetActive is called only on a
    // real change, as this runs on every LateUpdate.
    const bool show = text().empty();
    if (p->activeSelf() != show) p->SetActive(show);
}

}  // namespace eng
