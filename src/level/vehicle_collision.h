#pragma once
// On each vehicle: lives lost on props and hazards, failure on fatal obstacles, and the
// trigger zones of a level (finish, trailer hitching, wood loading, lifts, hazards).
// A prop with a body that is hit stops 0.3 s later where it got to and costs its life then; it
// stays a body (it is not frozen kinematic), so nothing it touches is held by it.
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

    // A contact of a part of this vehicle that is a body of its own (a hitched trailer).
    void OnPartCollision(const eng::Collision& collision) { OnCollisionEnter(collision); }

  private:
    eng::Routine HitRoutine(eng::Collision collision);
    eng::Routine ZoneRoutine(eng::Ref<eng::Collider> zone);
    void PlayOneShot(const eng::AudioClip& clip);
};

// On a trailer the vehicle tows: its contacts are the vehicle's. A fatal rock under the trailer
// fails the level and a prop it knocks costs a life, as if the truck had touched them; the
// physics reports a truck and its hitched trailer meeting something once, whichever touched.
class TrailerContacts : public eng::Component {
    ENG_COMPONENT(TrailerContacts)
  public:
    void OnCollisionEnter(const eng::Collision& collision) override;
};
