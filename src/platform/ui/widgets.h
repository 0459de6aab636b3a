#pragma once
// The interface widgets scene data places on a canvas. They hold what the window front-end needs
// to lay out and draw the panels; pressing, sliding and pointer events are methods here so the
// front-end, tests and scripted sessions all drive them the same way.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/math/color.h"
#include "platform/math/vector3.h"
#include "platform/media/assets.h"
#include "platform/ui/events.h"
#include "platform/ui/frame_latch.h"

namespace eng {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

enum class Axis { Horizontal, Vertical };

// Placement of a widget inside its parent's rectangle. Vectors use x and y only (z is ignored):
// anchors and pivot are fractions of the parent (0.5 = centre), the size is in canvas pixels.
// With the anchors apart on an axis the widget stretches with its parent: its size on that axis
// is the parent's share between the anchors plus sizeDelta. A root canvas's rectangle is the
// canvas size.
class RectTransform : public Component {
    ENG_COMPONENT(RectTransform)
  public:
    Vector3 anchoredPosition;
    Vector3 sizeDelta{100, 100, 0};  // width, height (added to the anchors' share when stretched)
    Vector3 anchorMin{0.5f, 0.5f, 0};
    Vector3 anchorMax{0.5f, 0.5f, 0};
    Vector3 pivot{0.5f, 0.5f, 0};

    // The widget's own rectangle, relative to its pivot.
    Rect rect() const;
    float width() const { return rect().width; }
    float height() const { return rect().height; }
    // Makes the rectangle that wide or tall on one axis, keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Both axes.
    void SetSize(float width, float height);

  private:
    // The parent's rectangle size, or nothing when the parent is not laid out on a canvas.
    bool ParentSize(float& width, float& height) const;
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

// A text label. It lays its text out in the rectangle of its RectTransform: with `wrap` on, lines
// break at the rectangle's width (word wrap); lines past its bottom are cut unless `overflow` is on.
// Measured with TextMetrics (DejaVu Sans, or the fixed fallback).
class Text : public Component {
    ENG_COMPONENT(Text)
  public:
    std::string text;
    int fontSize = 14;
    Color color{0.196f, 0.196f, 0.196f, 1};  // dark grey, as a new label starts
    std::string alignment = "UpperLeft";     // UpperLeft .. LowerRight, as the front-end knows them
    bool wrap = true;
    bool overflow = false;  // lines below the rectangle still show (otherwise they are cut)
    float lineSpacing = 1;  // multiple of the font's line height
    // Above 0, a text too big for the rectangle is drawn smaller, down to this size, so it shows
    // whole (a player's name on the profile card); below that it still shows whole, past the box.
    int minFontSize = 0;

    // The size the text is laid out and drawn at: `fontSize`, or smaller by `minFontSize`.
    int shownFontSize() const;
    // The lines as laid out now: wrapped at the rectangle's width when `wrap` is on.
    std::vector<std::string> Lines() const;
    // Lines() without the ones cut at the rectangle's bottom (all of them with `overflow`).
    std::vector<std::string> VisibleLines() const;
    // Height the text needs at the rectangle's current width: lines x line height x lineSpacing.
    // An empty text needs 0.
    float preferredHeight() const;
    // Width of the widest line without wrapping.
    float preferredWidth() const;

  private:
    float LineStep() const;
    // The rectangle's width (0 when the label has no RectTransform: no width limit).
    float BoxWidth() const;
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

    // A tap: runs onClick when the button is active, enabled and interactable, and no other button
    // under the same OnePressPerFrame took a tap this frame; otherwise nothing. A button that
    // appeared after a tap of this frame (the next step of a wizard, a prompt that tap opened)
    // takes no tap in this frame: the player has not seen it yet.
    void Press();
    bool IsInteractable() const { return interactable; }
    void OnEnable() override;

  private:
    // The frame this button last appeared in, and whether a tap had been taken in it by then.
    uint64_t shownFrame_ = 0;
    bool shownAfterATap_ = false;
    // The frame (Time::frameSerial) of the last tap any button took.
    inline static uint64_t tapFrame_ = 0;
};

// On a panel whose buttons each make a choice (load a scene, pay, ask for an ad, open another
// panel): the panel acts once a frame. The first button pressed under it in a frame runs all of
// its bindings; the other presses of that frame, on the same or another of its buttons, do nothing.
class OnePressPerFrame : public Component {
    ENG_COMPONENT(OnePressPerFrame)
  public:
    bool Take() { return latch_.Take(); }

  private:
    FrameLatch latch_;
};

// On a button under a OnePressPerFrame panel that makes no choice of its own (a pick in a grid of
// avatars or flags): it is pressed whenever it is tapped and leaves the panel's one press of the
// frame to the panel's choices, so a pick and Next tapped together both count.
class PressesFreely : public Component {
    ENG_COMPONENT(PressesFreely)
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

enum class EventTriggerType { PointerDown, PointerUp, PointerClick };

// Where a pointer event happened, in canvas pixels.
struct PointerEventData {
    float x = 0, y = 0;
    int pointerId = 0;
};

// A pointer-event listener added by code: which event it listens for and what it calls.
struct EventTriggerEntry {
    int id = 0;
    EventTriggerType eventID = EventTriggerType::PointerClick;
    std::function<void(const PointerEventData&)> callback;
};

// Pointer events on a widget. Each event has its bound calls from scene data (a brake pedal acts
// on down and up) and the entries code adds at run time (a dialog's tap-to-close). Entries are
// not scene data and are not copied with the object.
class EventTrigger : public Component {
    ENG_COMPONENT(EventTrigger)
  public:
    Event onPointerDown;
    Event onPointerUp;
    Event onPointerClick;

    // Each runs its event's bound calls, then its entries in the order added, while the trigger is
    // active and enabled; otherwise nothing. An entry that throws is logged and the rest still run;
    // entries added or removed meanwhile take part from the next event.
    void PointerDown();
    void PointerUp();
    void PointerClick();
    void Dispatch(EventTriggerType type, const PointerEventData& data);

    // A pointer held down on the trigger when it goes away (its object deactivated, as the driving
    // controls are in a cut scene, or the trigger disabled) is let go: the trigger hears its up then,
    // so a held pedal never stays pressed behind the player's back. Its later release is not heard
    // again.
    void OnDisable() override;

    // Returns the id RemoveEntry takes.
    int AddEntry(EventTriggerType type, std::function<void(const PointerEventData&)> callback);
    void RemoveEntry(int id);
    void RemoveAllEntries() { entries_.clear(); }
    const std::vector<EventTriggerEntry>& entries() const { return entries_; }
    size_t EntryCount(EventTriggerType type) const;

  private:
    void Run(EventTriggerType type, const PointerEventData& data);

    std::vector<EventTriggerEntry> entries_;
    int nextEntryId_ = 1;
    std::vector<int> held_;   // pointers down on it now, by id
    std::vector<int> letGo_;  // pointers it let go of when it went away, not yet released
};

// The root of a panel; widgets are laid out against the reference size and scaled to the window.
class Canvas : public Component {
    ENG_COMPONENT(Canvas)
  public:
    int sortingOrder = 0;  // canvases draw in rising order
    int referenceWidth = 1920;
    int referenceHeight = 1080;

    // The size widgets are laid out in (the reference size); a root canvas's rectangle.
    float width() const { return static_cast<float>(referenceWidth); }
    float height() const { return static_cast<float>(referenceHeight); }
};

// A box the player types into. What is typed lives in textComponent's text, so code that reads that
// label keeps working; the placeholder shows only while the text is empty. The front-end's click
// routing gives the focus and sends the focused field what the player types.
class InputField : public Component {
    ENG_COMPONENT(InputField)
  public:
    Ref<Text> textComponent;
    Ref<GameObject> placeholder;
    int characterLimit = 0;  // code points; 0 = no limit

    // The label's text (empty without a label).
    std::string text() const;
    // Adds typed UTF-8 text up to the limit. Control characters and broken byte sequences are
    // dropped: a name never holds a line break or half a character.
    void Append(const std::string& utf8);
    // Removes the last code point, however many bytes it takes.
    void Backspace();

    // Focus is only taken while the field is active and enabled; it goes when the field is disabled.
    bool isFocused() const { return focused_; }
    void Focus();
    void Unfocus() { focused_ = false; }

    void OnEnable() override;
    void OnDisable() override;
    // Code may change the label directly (a stored name put back); the placeholder follows it.
    void LateUpdate() override;

  private:
    void UpdatePlaceholder();
    bool focused_ = false;
};

}  // namespace eng
