#pragma once
// The one alert dialog of a scene: an optional title row, a message box sized to its text and up
// to three buttons (yes, no, okay). Plain, okay, yes/no and self-hiding alerts; plain and
// self-hiding ones also close on a tap of the panel.
//
// The component sits on an object that stays active (the dialog's holder), not on `alertPanel`
// itself: it listens for taps on the panel from the time its own object is active.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/ui/widgets.h"

class AlertMessage : public eng::Component {
    ENG_COMPONENT(AlertMessage)
  public:
    static eng::Ref<AlertMessage> Instance;

    eng::Ref<eng::GameObject> alertPanel;
    eng::Ref<eng::Text> titleText;  // its parent object is the title row
    eng::Ref<eng::Text> messageText;
    eng::Ref<eng::RectTransform> dialogueBoxRect;
    eng::Ref<eng::RectTransform> canvasRect;
    int paddingPercentageHorizontal = 20;
    eng::Ref<eng::Button> yesButton;
    eng::Ref<eng::Button> noButton;
    eng::Ref<eng::Button> okayButton;
    // Callbacks of the yes/no alert; kept until the next yes/no alert replaces them.
    std::function<void()> Yes;
    std::function<void()> No;
    eng::RoutineHandle alertCoroutine;
    bool showAlertCalled = false;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void ShowAlert_Ok(const std::string& title, const std::string& message);
    void ShowAlert_YesNo(const std::string& title, const std::string& message, std::function<void()> yes,
                         std::function<void()> no);
    void ShowAlert_AutoHide(const std::string& title, const std::string& message, float maxDisplayTime);
    void HideAlert();
    void OnClick_YesButton();
    void OnClick_NoButton();

    // Alert without buttons, closed by a tap.
    void ShowAlert(const std::string& title, const std::string& message);
    void SetAlertPanelTexts(const std::string& title, const std::string& message);
    void SetAlertPanelButtons(bool showYesButton, bool showNoButton, bool showOkayButton);
    void ShowAlertPanel();
    float GetCanvasMaxWidth() const;
    void RegisterCloseEvent();
    void UnregisterCloseEvent();
    eng::Routine ShowAndHideAlert(float displayTime);

  private:
    // Listeners this dialog destroyed: they linger until the frame ends and must not be handed a
    // new entry meanwhile.
    std::vector<eng::Ref<eng::EventTrigger>> retired_;
    bool IsRetired(const eng::EventTrigger* listener);
};
