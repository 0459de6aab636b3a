/*
 * Shows a single shared dialog in several forms: plain, okay, yes/no and timed. Each form sets the
 * texts and buttons, decides whether a tap on the panel closes it, and then opens the panel sized
 * to its message. The flag showAlertCalled separates alerts that must stay from timed ones, and a
 * waiting timer gives up when it turns true. Tap-to-close is an event trigger added to the panel
 * and removed again, with removed triggers remembered so that they are not picked up while they
 * still exist.
 */
#include "menu/alert_message.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"

using namespace eng;

Ref<AlertMessage> AlertMessage::Instance;

void AlertMessage::Describe(TypeBuilder<AlertMessage>& t) {
    t.classField("Instance", &AlertMessage::Instance);
    t.field("alertPanel", &AlertMessage::alertPanel)
        .field("titleText", &AlertMessage::titleText)
        .field("messageText", &AlertMessage::messageText)
        .field("dialogueBoxRect", &AlertMessage::dialogueBoxRect)
        .field("canvasRect", &AlertMessage::canvasRect)
        .field("paddingPercentageHorizontal", &AlertMessage::paddingPercentageHorizontal)
        .field("yesButton", &AlertMessage::yesButton)
        .field("noButton", &AlertMessage::noButton)
        .field("okayButton", &AlertMessage::okayButton)
        .field("showAlertCalled", &AlertMessage::showAlertCalled)
        .op("HideAlert", &AlertMessage::HideAlert)
        .op("OnClick_YesButton", &AlertMessage::OnClick_YesButton)
        .op("OnClick_NoButton", &AlertMessage::OnClick_NoButton)
        .op("ShowAlertPanel", &AlertMessage::ShowAlertPanel)
        .op("RegisterCloseEvent", &AlertMessage::RegisterCloseEvent)
        .op("UnregisterCloseEvent", &AlertMessage::UnregisterCloseEvent)
        .op("ShowAndHideAlert", &AlertMessage::ShowAndHideAlert);
}

void AlertMessage::Awake() {
    if (Instance && Instance.get() != this) {
        // One dialog a scene: a second one removes itself.
        eng::Destroy(gameObject());
        return;
    }
    Instance = this;
}

void AlertMessage::Start() {
    // A duplicate that lost in Awake must not wire the buttons, or a click would be handled twice.
    if (Instance.get() != this) return;
    // The listeners hold a reference and test it, since a button may outlive the dialog.
    Ref<AlertMessage> self = this;
    if (yesButton)
        yesButton->onClick.AddListener([self] {
            if (self) self->OnClick_YesButton();
        });
    if (noButton)
        noButton->onClick.AddListener([self] {
            if (self) self->OnClick_NoButton();
        });
    if (okayButton)
        okayButton->onClick.AddListener([self] {
            if (self) self->HideAlert();
        });
}

void AlertMessage::OnEnable() {
    // Only the shared instance touches the panel's trigger, so a duplicate going away leaves
    // tap-to-close intact.
    if (Instance.get() == this) RegisterCloseEvent();
}

void AlertMessage::OnDisable() {
    if (Instance.get() == this) UnregisterCloseEvent();
}

// --- show variants ---------------------------------------------------------------------------

void AlertMessage::ShowAlert(const std::string& title, const std::string& message) {
    showAlertCalled = true;
    // With no buttons on show, a tap on the panel is the way to dismiss this form.
    RegisterCloseEvent();
    SetAlertPanelTexts(title, message);
    SetAlertPanelButtons(false, false, false);
    ShowAlertPanel();
}

void AlertMessage::ShowAlert_Ok(const std::string& title, const std::string& message) {
    showAlertCalled = true;
    // The tap listener is removed, so this form closes by its button and not by a stray tap.
    UnregisterCloseEvent();
    SetAlertPanelTexts(title, message);
    SetAlertPanelButtons(false, false, true);
    ShowAlertPanel();
}

void AlertMessage::ShowAlert_YesNo(const std::string& title, const std::string& message,
                                   std::function<void()> yes, std::function<void()> no) {
    // Both callbacks are replaced on each call, so an answer from an earlier question cannot run;
    // an empty one is allowed and just closes the dialog.
    Yes = std::move(yes);
    No = std::move(no);
    showAlertCalled = true;
    UnregisterCloseEvent();
    SetAlertPanelTexts(title, message);
    SetAlertPanelButtons(true, true, false);
    ShowAlertPanel();
}

void AlertMessage::ShowAlert_AutoHide(const std::string& title, const std::string& message,
                                      float maxDisplayTime) {
    // Must be false before the routine starts, or its wait would end at once and the message would
    // never be hidden by the timer.
    showAlertCalled = false;
    RegisterCloseEvent();
    SetAlertPanelTexts(title, message);
    SetAlertPanelButtons(false, false, false);
    // An earlier timer is stopped, otherwise it could hide this message before its own time is up.
    if (alertCoroutine) StopCoroutine(alertCoroutine);
    alertCoroutine = StartCoroutine(ShowAndHideAlert(maxDisplayTime), "ShowAndHideAlert");
}

Routine AlertMessage::ShowAndHideAlert(float displayTime) {
    ShowAlertPanel();
    float elapsed = 0;
    // Any alert that must stay up (okay, yes/no, plain) ends the wait without hiding.
    while (elapsed < displayTime && !showAlertCalled) {
        elapsed += Time::deltaTime();
        co_await NextFrame{};
    }
    // If another form took over during the wait, the panel now belongs to it and stays open.
    if (!showAlertCalled) HideAlert();
}

void AlertMessage::HideAlert() {
    // Clearing the flag marks that no lasting alert is open. Hiding an already hidden panel does
    // no harm.
    showAlertCalled = false;
    if (alertPanel) alertPanel->SetActive(false);
}

void AlertMessage::OnClick_YesButton() {
    if (Yes) Yes();
    HideAlert();
}

void AlertMessage::OnClick_NoButton() {
    if (No) No();
    HideAlert();
}

// --- panel -----------------------------------------------------------------------------------

void AlertMessage::SetAlertPanelTexts(const std::string& title, const std::string& message) {
    if (titleText) {
        titleText->text = title;
        // An empty title hides its whole row, so no blank band is left above the message.
        if (Transform* row = titleText->transform().parent()) row->gameObject().SetActive(!title.empty());
    }
    if (messageText) messageText->text = message;
}

void AlertMessage::SetAlertPanelButtons(bool showYesButton, bool showNoButton, bool showOkayButton) {
    if (yesButton) yesButton->gameObject().SetActive(showYesButton);
    if (noButton) noButton->gameObject().SetActive(showNoButton);
    if (okayButton) okayButton->gameObject().SetActive(showOkayButton);
}

void AlertMessage::ShowAlertPanel() {
    if (alertPanel) alertPanel->SetActive(true);
    // Without a message text or a box the panel still opens, but keeps its current size.
    if (!messageText) return;
    // Wrapping makes the preferred height depend on the width, which the sizing below relies on.
    messageText->wrap = true;
    messageText->overflow = true;
    if (!dialogueBoxRect) return;
    // Twice: the first pass measures the message at the box's old width, the second at the new one.
    for (int pass = 0; pass < 2; ++pass)
        dialogueBoxRect->SetSize(GetCanvasMaxWidth(), messageText->preferredHeight());
}

float AlertMessage::GetCanvasMaxWidth() const {
    // Without a canvas the width is 0. A canvas 1000 wide with 10 percent padding gives 900; the
    // percentage is the total for both sides.
    if (!canvasRect) return 0;
    return canvasRect->rect().width * (1.0f - static_cast<float>(paddingPercentageHorizontal) / 100.0f);
}

// --- tap to close ----------------------------------------------------------------------------

bool AlertMessage::IsRetired(const EventTrigger* listener) {
    // Entries whose trigger is gone are dropped here, which keeps the list short and stops a null
    // entry from matching.
    std::erase_if(retired_, [](const Ref<EventTrigger>& r) { return !r; });
    return std::any_of(retired_.begin(), retired_.end(),
                       [listener](const Ref<EventTrigger>& r) { return r.get() == listener; });
}

void AlertMessage::RegisterCloseEvent() {
    if (!alertPanel) return;
    EventTrigger* listener = nullptr;
    // Reuses the first trigger that is not on its way out and adds a new one only if there is
    // none.
    for (EventTrigger* t : alertPanel->GetComponents<EventTrigger>()) {
        if (!IsRetired(t)) {
            listener = t;
            break;
        }
    }
    if (!listener) listener = &alertPanel->AddComponent<EventTrigger>();
    Ref<AlertMessage> self = this;
    listener->AddEntry(EventTriggerType::PointerClick, [self](const PointerEventData&) {
        if (self) self->HideAlert();
    });
}

void AlertMessage::UnregisterCloseEvent() {
    if (!alertPanel) return;
    for (EventTrigger* t : alertPanel->GetComponents<EventTrigger>()) {
        if (IsRetired(t)) continue;
        // Entries are cleared before destruction, so the trigger stops reacting even if the object
        // lingers.
        t->RemoveAllEntries();
        eng::Destroy(*t);
        // Remembered so that a registration soon afterwards does not attach its listener to a
        // dying trigger.
        retired_.emplace_back(t);
        return;
    }
}
