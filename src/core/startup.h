#pragma once
// The small components of start-up: the splash, an immediate hand-over to the menu, the keeper of
// plug-in objects, the frame settings applied once per process, and the frame-rate counter.
#include "platform/engine/game_object.h"
#include "platform/ui/widgets.h"

class spl : public eng::Component {
    ENG_COMPONENT(spl)
  public:
    void Start() override;

  private:
    eng::Routine ToMenu();
};

class SceneLoad : public eng::Component {
    ENG_COMPONENT(SceneLoad)
  public:
    void Start() override;
};

class PluginManager : public eng::Component {
    ENG_COMPONENT(PluginManager)
  public:
    void Awake() override;
};

class FPSSettings : public eng::Component {
    ENG_COMPONENT(FPSSettings)
  public:
    static eng::Ref<FPSSettings> instance;

    float DeviceRam = 0;

    void Awake() override;
    void DisableLogging();

  private:
    void ApplyFrameSettings();
};

class SHOWFPS : public eng::Component {
    ENG_COMPONENT(SHOWFPS)
  public:
    eng::Ref<eng::Text> fpsText;
    float deltaTime = 0;

    void Update() override;

  private:
    // The last figure that could be shown, kept for frames whose time is 0 (paused, first frame).
    int shown_ = 0;
};

void RegisterCoreTypes();
