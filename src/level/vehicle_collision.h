#pragma once
// On each vehicle: lives lost on props and hazards, failure on fatal obstacles, and the
// trigger zones of a level (finish, trailer hitching, wood loading, lifts, hazards).
#include "platform/engine/game_object.h"
#include "platform/media/audio.h"
#include "platform/physics/collision.h"

class Vehicle_collision : public eng::Component {
    ENG_COMPONENT(Vehicle_collision)
  public:
    static eng::Ref<Vehicle_collision> ins;

    eng::Ref<eng::GameObject> Trailer;
    eng::Ref<eng::GameObject> trailer_model;
    eng::Ref<eng::GameObject> woods_lvl2;
    int maxLives = 5;
    int currentLives = 0;
    eng::AudioClip collisionSound;
    eng::AudioClip CompleteSound;
    eng::AudioClip FailSound;
    eng::Ref<eng::AudioSource> audioSource;

    void Start() override;
    void OnCollisionEnter(const eng::Collision& collision) override;
    void OnTriggerEnter(eng::Collider& zone) override;

    void ReduceLife();
    void UpdateLifeUI();
    void PlayCollisionSound();
    void PlayFailSound();
    void PlaycOMPLETESound();
    void Truck_On();
    void Woods_On();

    // The trailer child that hitching activates for a level number, or -1.
    static int TrailerVariant(int level);

  private:
    eng::Routine HitRoutine(eng::Collision collision);
    eng::Routine ZoneRoutine(eng::Ref<eng::Collider> zone);
    void PlayOneShot(const eng::AudioClip& clip);
};
