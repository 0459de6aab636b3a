/*
 * Implements three small scene components: one passes trigger entries on to bound calls, one
 * destroys its object after a delay, and one only holds route data.
 */
#include "level/level_extras.h"

#include "platform/engine/engine.h"

using namespace eng;

void TriggerEvent::Describe(TypeBuilder<TriggerEvent>& t) {
    t.field("onEnter", &TriggerEvent::onEnter);
}

// The collider is not examined, so whatever enters fires the event, again on every entry.
void TriggerEvent::OnTriggerEnter(Collider&) {
    onEnter.Invoke();
}

void TimedSelfDestroy::Describe(TypeBuilder<TimedSelfDestroy>& t) {
    t.field("lifetime", &TimedSelfDestroy::lifetime)
        .op("Expire", &TimedSelfDestroy::Expire)
        .op("ExpireLater", &TimedSelfDestroy::ExpireLater);
}

void TimedSelfDestroy::Start() {
    StartCoroutine(ExpireLater(), "ExpireLater");
}

Routine TimedSelfDestroy::ExpireLater() {
    co_await WaitForSecondsRealtime{lifetime};
    Expire();
}

void TimedSelfDestroy::Expire() {
    eng::Destroy(gameObject());
}

void LevelRoute::Describe(TypeBuilder<LevelRoute>& t) {
    t.field("waypoints", &LevelRoute::waypoints).field("timeLimit", &LevelRoute::timeLimit);
}
