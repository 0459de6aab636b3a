/*
 * Replaces the global operator new and delete so that the program's heap allocations through new
 * can be counted and, on request, traced. The four forms of new go through Allocate, which bumps
 * one atomic counter before calling malloc; every delete here frees with free, its counterpart.
 */
#include "alloc_count.h"

#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<bool> g_trace{false};

void* Allocate(std::size_t size) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_trace.load(std::memory_order_relaxed)) {
        g_trace = false;  // the trace itself must not recurse
        void* frames[24];
        int n = backtrace(frames, 24);
        std::fprintf(stderr, "--- allocation of %zu bytes\n", size);
        backtrace_symbols_fd(frames, n, 2);
        g_trace = true;
    }
    // malloc(0) may return null, which the throwing forms of new would report as bad_alloc, so a
    // zero-size request asks for one byte.
    return std::malloc(size ? size : 1);
}
}  // namespace

namespace bench {
uint64_t Allocations() {
    return g_allocations.load();
}
void TraceAllocations(bool on) {
    g_trace = on;
}
}  // namespace bench

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
