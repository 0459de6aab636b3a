/*
 * Runs coroutines and delayed operation calls on behalf of components. Start registers a routine
 * with its owner and resumes it up to its first wait; the wait is written into the routine's
 * state, and Resume turns that into a queued timer. RunDue later fires the timers that have come
 * due and so leads back into Resume, or into RunInvoke for a delayed call. A timer carries only an
 * id, so ending work just drops its map entry, and a timer left in a queue finds nothing and does
 * nothing.
 */
#include "platform/engine/scheduler.h"

#include <algorithm>

#include "platform/device/log.h"
#include "platform/engine/game_object.h"

namespace eng {

namespace {
// Absorbs rounding in summed times: a wake of 0.1 + 0.2 is slightly above 0.3 and would otherwise
// miss a frame at exactly 0.3.
constexpr double kTimeEpsilon = 1e-9;

// Accepts null because Forget clears the owner of a routine that is still running, and that
// routine may yet fail and be logged.
std::string Describe(const Component* c) {
    if (!c) return "a destroyed component";
    return c->type().name + " on '" + c->gameObject().path() + "'";
}

template <class V>
void EraseValue(V& v, uint64_t x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) v.erase(it);
}
}  // namespace

// A finished child hands control straight back to the routine awaiting it, which becomes the leaf
// again. A root has no parent, so control returns to Resume.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    if (p.parent) {
        if (p.state) p.state->leaf = p.parent;
        return p.parent;
    }
    return std::noop_coroutine();
}

// Starts the child at once. It shares the root's state, so a wait at any depth is recorded in one
// place and Resume continues the innermost routine.
std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    auto& child = h_.promise();
    child.parent = parent;
    child.state = parent.promise().state;
    if (child.state) child.state->leaf = h_;
    return h_;
}

// Rethrows the child's exception inside the parent, which may catch it; otherwise it climbs to the
// root, where Resume logs it.
void Routine::await_resume() {
    if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
}

namespace detail {
// Only records the wait; the timer is queued by Resume once control is back there.
void ScheduleWait(Routine::Handle h, WaitKind kind, double seconds) {
    RoutineState* s = h.promise().state;
    if (!s) return;
    s->leaf = h;
    s->wait = kind;
    s->waitSeconds = std::max(0.0, seconds);
}
}  // namespace detail

Scheduler::~Scheduler() {
    for (auto& [id, s] : routines_) {
        if (s->root) s->root.destroy();
    }
}

RoutineHandle Scheduler::Start(Component& owner, Routine routine, std::string name) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    auto state = std::make_unique<RoutineState>();
    RoutineState& s = *state;
    s.id = nextId_++;
    s.owner = &owner;
    s.name = std::move(name);
    s.root = s.leaf = h;
    h.promise().state = &s;
    routines_.emplace(s.id, std::move(state));
    owner.routines_.push_back(s.id);
    // Copied first, because a routine that ends in its first step has its state freed inside
    // Resume.
    uint64_t id = s.id;
    Resume(s);
    return {id};
}

void Scheduler::Resume(RoutineState& s) {
    // While this is set, Finish only marks the routine as stopped, so neither the executing frame
    // nor this state is freed underneath it.
    s.running = true;
    s.wait = WaitKind::None;
    s.leaf.resume();
    s.running = false;
    if (s.root.done()) {
        if (auto err = s.root.promise().error) {
            try {
                std::rethrow_exception(err);
            } catch (const std::exception& e) {
                Log::Get().ErrorWith([&] {
                    return "Routine " + s.name + " of " + Describe(s.owner) + " failed: " + e.what();
                });
            } catch (...) {
                Log::Get().ErrorWith(
                    [&] { return "Routine " + s.name + " of " + Describe(s.owner) + " failed"; });
            }
        }
        // Suspending without a recorded wait also ends the routine, since nothing would ever
        // resume it.
        Finish(s.id);
    } else if (s.stopped || !s.owner || s.wait == WaitKind::None) {
        Finish(s.id);
    } else {
        Enqueue(s);
    }
}

void Scheduler::Enqueue(RoutineState& s) {
    // The frame stamp holds the timer back until a later frame, so even a wait of 0 seconds skips
    // the current one.
    Timer t{0, seq_++, time_.frameCount, s.id, false};
    switch (s.wait) {
        case WaitKind::GameTime:
            t.wake = time_.time + s.waitSeconds;
            gameQueue_.push(t);
            break;
        case WaitKind::RealTime:
            t.wake = time_.realtimeSinceStartup + s.waitSeconds;
            realQueue_.push(t);
            break;
        case WaitKind::NextFrame:
        case WaitKind::None:
            nextFrame_.push_back(t);
            break;
    }
}

void Scheduler::Finish(uint64_t id) {
    auto it = routines_.find(id);
    if (it == routines_.end()) return;
    RoutineState& s = *it->second;
    if (s.running) {
        s.stopped = true;
        return;
    }
    if (s.owner) EraseValue(s.owner->routines_, id);
    Routine::Handle root = s.root;
    routines_.erase(it);
    // Destroying the frame may run destructors of the routine's locals; do it last.
    if (root) root.destroy();
}

void Scheduler::Stop(Component& owner, RoutineHandle handle) {
    auto it = routines_.find(handle.id);
    if (it == routines_.end() || it->second->owner != &owner) return;
    Finish(handle.id);
}

void Scheduler::StopByName(Component& owner, std::string_view name) {
    // Works on a copy, since Finish removes ids from the owner's list.
    std::vector<uint64_t> ids = owner.routines_;
    for (uint64_t id : ids) {
        auto it = routines_.find(id);
        if (it != routines_.end() && it->second->name == name) Finish(id);
    }
}

void Scheduler::StopAll(Component& owner) {
    std::vector<uint64_t> ids = owner.routines_;
    for (uint64_t id : ids)
        Finish(id);
}

// A negative rate means a single call. With delay 2 and rate 0.5 at time 10, calls fall due at 12,
// 12.5, 13 and so on.
void Scheduler::Invoke(Component& owner, std::string_view op, double delay, double rate) {
    const OpInfo* info = owner.type().Op(op);
    if (!info || info->routine || info->arg != ArgKind::None) {
        Log::Get().ErrorWith([&] {
            return "Scheduled call " + std::string(op) + " of " + Describe(&owner) +
                   " has no operation without argument of that name";
        });
        return;
    }
    uint64_t id = nextId_++;
    invokes_.emplace(id, InvokeState{id, &owner, std::string(op), rate});
    owner.invokes_.push_back(id);
    gameQueue_.push(Timer{time_.time + std::max(0.0, delay), seq_++, time_.frameCount, id, true});
}

// An empty name cancels all of the owner's calls.
void Scheduler::CancelInvoke(Component& owner, std::string_view op) {
    std::vector<uint64_t> ids = owner.invokes_;
    for (uint64_t id : ids) {
        auto it = invokes_.find(id);
        if (it == invokes_.end()) continue;
        if (op.empty() || it->second.op == op) {
            invokes_.erase(it);
            EraseValue(owner.invokes_, id);
        }
    }
}

bool Scheduler::IsInvoking(const Component& owner, std::string_view op) const {
    for (uint64_t id : owner.invokes_) {
        auto it = invokes_.find(id);
        if (it != invokes_.end() && (op.empty() || it->second.op == op)) return true;
    }
    return false;
}

// Cuts every link to the owner. A routine that is running right now cannot be destroyed yet, so it
// loses its owner pointer and Resume finishes it at its next suspension.
void Scheduler::Forget(Component& owner) {
    CancelInvoke(owner, {});
    std::vector<uint64_t> ids = owner.routines_;
    for (uint64_t id : ids) {
        auto it = routines_.find(id);
        if (it == routines_.end()) continue;
        if (it->second->running) {
            it->second->stopped = true;
            it->second->owner = nullptr;
        } else {
            Finish(id);
        }
    }
    owner.routines_.clear();
}

void Scheduler::RunDue() {
    // One-frame waits first, then game-time waits and calls, then real-time waits,
    // each in order of wake time (ties in the order they were queued).
    std::vector<Timer> batch;
    // Swapped out so that routines resumed below can queue their next wait without disturbing the
    // loop.
    batch.swap(nextFrame_);
    for (const Timer& t : batch) {
        if (t.frame >= time_.frameCount)
            nextFrame_.push_back(t);
        else
            RunTimer(t);
    }
    RunQueue(gameQueue_, time_.time);
    RunQueue(realQueue_, time_.realtimeSinceStartup);
}

void Scheduler::RunQueue(Queue& q, double now) {
    std::vector<Timer> later;
    while (!q.empty() && q.top().wake <= now + kTimeEpsilon) {
        Timer t = q.top();
        q.pop();
        if (t.frame >= time_.frameCount) {
            // Set aside until the loop ends; pushed back now, it would be popped again forever.
            later.push_back(t);
            continue;
        }
        if (t.invoke) {
            auto it = invokes_.find(t.id);
            // Queued before the call runs, so the call can cancel its own repeats. The new timer
            // bears the current frame, so a rate of 0.1 with frames 0.25 apart still gives one
            // call per frame.
            if (it != invokes_.end() && it->second.rate >= 0) {
                // Keep the cadence: the next call is due one interval after this one was.
                q.push(Timer{t.wake + it->second.rate, seq_++, time_.frameCount, t.id, true});
            }
        }
        RunTimer(t);
    }
    for (const Timer& t : later)
        q.push(t);
}

void Scheduler::RunTimer(const Timer& t) {
    if (t.invoke) {
        RunInvoke(t.id);
        return;
    }
    auto it = routines_.find(t.id);
    if (it == routines_.end()) return;
    Resume(*it->second);
}

void Scheduler::RunInvoke(uint64_t id) {
    auto it = invokes_.find(id);
    if (it == invokes_.end()) return;
    Component* owner = it->second.owner;
    // Copied because the entry may be erased below or by the call itself.
    std::string op = it->second.op;
    // A single call is removed before it runs, so the operation can schedule itself again and
    // IsInvoking no longer counts it.
    if (it->second.rate < 0) {
        invokes_.erase(it);
        EraseValue(owner->invokes_, id);
    }
    const OpInfo* info = owner->type().Op(op);
    if (!info) return;
    try {
        info->call(*owner, Arg{});
    } catch (const std::exception& e) {
        Log::Get().ErrorWith(
            [&] { return "Scheduled call " + op + " of " + Describe(owner) + " failed: " + e.what(); });
    }
}

}  // namespace eng
