/*
 * Gives game logic its view of the owning object and passes routines and delayed calls on to the
 * running engine's scheduler. The component's own flags decide whether a request is accepted; the
 * scheduler does the timing.
 */
#include "platform/engine/component.h"

#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace eng {

// Makes the scheduler drop its entries for this component. CurrentOrNull is used because Current
// throws without an engine, and an exception leaving a destructor ends the program.
Component::~Component() {
    if ((!routines_.empty() || !invokes_.empty()) && Engine::CurrentOrNull()) {
        Engine::Current().scheduler().Forget(*this);
    }
}

Transform& Component::transform() const {
    return gameObject_->transform();
}
const std::string& Component::name() const {
    return gameObject_->name();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && gameObject_->activeInHierarchy();
}

bool Component::CompareTag(std::string_view tag) const {
    return gameObject_->CompareTag(tag);
}

// The flag is stored even when the object is inactive or not yet attached. The engine is told only
// while the object is active; otherwise it reads the flag on the next activation.
void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (Engine* e = Engine::CurrentOrNull(); e && gameObject_ && gameObject_->activeInHierarchy()) {
        e->OnComponentEnabledChanged(*this);
    }
}

RoutineHandle Component::StartCoroutine(Routine routine, std::string name) {
    if (!routine.valid()) return {};
    if (destroyed_ || !gameObject_->activeInHierarchy()) {
        Log::Get().ErrorWith([&] {
            return "Routine " + name + " couldn't be started because '" + gameObject_->path() +
                   "' is inactive";
        });
        return {};
    }
    return Engine::Current().scheduler().Start(*this, std::move(routine), std::move(name));
}

RoutineHandle Component::StartCoroutine(std::string_view name) {
    const OpInfo* op = type_->Op(name);
    if (!op || !op->routine || op->arg != ArgKind::None) {
        Log::Get().Error("Routine " + std::string(name) + " is not a routine of " + type_->name);
        return {};
    }
    // Checked before op->start, so the operation is not called for a routine that could not run.
    if (destroyed_ || !gameObject_->activeInHierarchy()) {
        Log::Get().ErrorWith([&] {
            return "Routine " + std::string(name) + " couldn't be started because '" + gameObject_->path() +
                   "' is inactive";
        });
        return {};
    }
    return StartCoroutine(op->start(*this, Arg{}), std::string(name));
}

void Component::StopCoroutine(RoutineHandle handle) {
    if (handle) Engine::Current().scheduler().Stop(*this, handle);
}

void Component::StopCoroutine(std::string_view name) {
    Engine::Current().scheduler().StopByName(*this, name);
}

void Component::StopAllCoroutines() {
    Engine::Current().scheduler().StopAll(*this);
}

void Component::Invoke(std::string_view operation, float delay) {
    if (destroyed_) return;
    // The interval of -1 marks a single call; InvokeRepeating lets only values above 0 through.
    Engine::Current().scheduler().Invoke(*this, operation, delay, -1.0);
}

void Component::InvokeRepeating(std::string_view operation, float delay, float rate) {
    if (destroyed_) return;
    // Written as a negation so that NaN is refused too.
    if (!(rate > 0.0f)) {
        Log::Get().Error("Repeating call " + std::string(operation) + " needs an interval above 0");
        return;
    }
    Engine::Current().scheduler().Invoke(*this, operation, delay, rate);
}

void Component::CancelInvoke(std::string_view operation) {
    // The overload without a name passes an empty one to the scheduler, so an empty name here
    // would make that same call.
    if (operation.empty()) return;
    Engine::Current().scheduler().CancelInvoke(*this, operation);
}

void Component::CancelInvoke() {
    Engine::Current().scheduler().CancelInvoke(*this, {});
}

bool Component::IsInvoking(std::string_view operation) const {
    return Engine::Current().scheduler().IsInvoking(*this, operation);
}

bool Component::IsInvoking() const {
    return Engine::Current().scheduler().IsInvoking(*this, {});
}

}  // namespace eng
