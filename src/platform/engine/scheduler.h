#pragma once
// Waiting routines and scheduled calls. Each wait sits in a queue ordered by wake time, so a frame
// only touches what is due: the cost of a frame does not grow with the number of routines waiting.
#include <cstdint>
#include <memory>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/routine.h"
#include "platform/engine/time.h"

namespace eng {

class Component;

struct RoutineState {
    uint64_t id = 0;
    Component* owner = nullptr;
    std::string name;
    Routine::Handle root;
    Routine::Handle leaf;  // innermost routine to resume
    WaitKind wait = WaitKind::None;
    double waitSeconds = 0;
    bool running = false;
    bool stopped = false;
};

class Scheduler {
  public:
    explicit Scheduler(const TimeState& time) : time_(time) {}
    ~Scheduler();

    RoutineHandle Start(Component& owner, Routine routine, std::string name);
    void Stop(Component& owner, RoutineHandle handle);
    void StopByName(Component& owner, std::string_view name);
    void StopAll(Component& owner);

    void Invoke(Component& owner, std::string_view op, double delay, double rate);
    void CancelInvoke(Component& owner, std::string_view op);  // empty name: all
    bool IsInvoking(const Component& owner, std::string_view op) const;

    // Ends everything the component owns (it is being destroyed).
    void Forget(Component& owner);

    // Resumes routines and runs calls that are due this frame.
    void RunDue();

    size_t RoutineCount() const { return routines_.size(); }
    size_t InvokeCount() const { return invokes_.size(); }

  private:
    struct Timer {
        double wake;
        uint64_t seq;
        int64_t frame;  // frame in which it was queued; never due in that same frame
        uint64_t id;
        bool invoke;
        bool operator>(const Timer& o) const { return wake != o.wake ? wake > o.wake : seq > o.seq; }
    };
    struct InvokeState {
        uint64_t id;
        Component* owner;
        std::string op;
        double rate;  // < 0: once
    };
    using Queue = std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>>;

    void Resume(RoutineState& s);
    void Enqueue(RoutineState& s);
    void Finish(uint64_t id);
    void RunQueue(Queue& q, double now);
    void RunTimer(const Timer& t);
    void RunInvoke(uint64_t id);

    const TimeState& time_;
    uint64_t nextId_ = 1;
    uint64_t seq_ = 0;
    Queue gameQueue_;
    Queue realQueue_;
    std::vector<Timer> nextFrame_;
    std::unordered_map<uint64_t, std::unique_ptr<RoutineState>> routines_;
    std::unordered_map<uint64_t, InvokeState> invokes_;
};

}  // namespace eng
