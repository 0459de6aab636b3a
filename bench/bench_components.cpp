/*
 * Holds the benchmark components' hooks: plain arithmetic, a repeating timed wait and the field
 * table for crates.
 */
#include "bench_components.h"

namespace bench {

void Needle::Describe(eng::TypeBuilder<Needle>&) {}

void Needle::Update() {
    // Settles towards 100, where 100 * 0.99 + 1 = 100; from 0 it goes 1, 1.99, 2.97.
    reading = reading * 0.99f + 1.0f;
    ++ticks;
}

uint64_t Dispatcher::wakes = 0;

void Dispatcher::Describe(eng::TypeBuilder<Dispatcher>&) {}

eng::Routine Dispatcher::Patrol(double first, double period) {
    co_await eng::WaitForSeconds{first};
    for (;;) {
        ++wakes;
        co_await eng::WaitForSeconds{period};
    }
}

void Crate::Describe(eng::TypeBuilder<Crate>& t) {
    t.field("mass", &Crate::mass)
        .field("stack", &Crate::stack)
        .field("fragile", &Crate::fragile)
        .field("label", &Crate::label)
        .field("offset", &Crate::offset)
        .field("linked", &Crate::linked);
}

}  // namespace bench
