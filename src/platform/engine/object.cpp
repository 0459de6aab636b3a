/*
 * Gives each object its own life token and a unique id, counting from 1; the atomic counter keeps
 * ids distinct across threads.
 */
#include <atomic>

#include "platform/engine/ref.h"

namespace eng {

namespace {
std::atomic<uint64_t> g_nextId{1};
}

Object::Object() : token_(std::make_shared<LifeToken>()), id_(g_nextId.fetch_add(1)) {}

Object::~Object() = default;

}  // namespace eng
