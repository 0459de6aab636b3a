#pragma once
// In the gameplay scene, for the vehicle being driven: a truck that has lain on its side or its
// roof, or been below the level, for
// recoverAfter seconds is put back on the road, as driving games do: upright at the last
// checkpoint gate passed (the level's start before the first), facing the next gate, at rest, with
// a hitched trailer straight behind it. The notice says so for a few seconds. Each recovery costs
// a life, so a level the truck keeps leaving ends once the lives are gone.
//
// Counted in physics steps, so it happens at the same moment at any frame rate. Nothing is counted
// while the truck is switched off or held kinematic (cut scenes, the finish), or once the level
// has failed.
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "platform/ui/widgets.h"

class VehicleRecovery : public eng::Component {
    ENG_COMPONENT(VehicleRecovery)
  public:
    float recoverAfter = 3;    // seconds stranded before the truck is put back
    float noticeSeconds = 3;   // how long the notice stays up
    float belowTheLevel = 10;  // metres under the level's lowest road point that count as off the world
    eng::Ref<eng::GameObject> notice;

    void Start() override;
    void FixedUpdate() override;

    // On its side, on its roof, or under the level: what the count runs on.
    bool Stranded(const eng::Transform& truck) const;
    // Puts the truck (and its trailer) back on the road now.
    void Recover();
    int recoveries() const { return recoveries_; }

  private:
    eng::GameObject* Vehicle() const;
    void LearnTrailers(eng::GameObject& vehicle);
    struct Rest {
        eng::Ref<eng::Transform> trailer;
        eng::Vector3 position;
        eng::Quaternion rotation;
    };
    std::vector<Rest> trailers_;        // each trailer's place on the truck as built
    eng::Ref<eng::GameObject> learnt_;  // the vehicle trailers_ belongs to
    int strandedSteps_ = 0;
    int noticeSteps_ = 0;
    int recoveries_ = 0;
};
