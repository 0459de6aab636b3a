#pragma once
// Weak references between scene objects. A Ref reads as empty once its target is destroyed,
// so "empty or destroyed" is the one test game code makes: `if (!Instance)`.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace eng {

// Shared by an object and every Ref to it; the object owns the only strong reference,
// so the token expires exactly when the object is freed.
struct LifeToken {};

// Thrown when code dereferences an empty or dead Ref. The engine catches it around every
// component call and logs it, so one broken reference never stops play.
class NullRefError : public std::runtime_error {
  public:
    explicit NullRefError(const std::string& what) : std::runtime_error(what) {}
};

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }
    uint64_t GetInstanceID() const { return id_; }

  private:
    std::shared_ptr<LifeToken> token_;
    uint64_t id_;
};

// What a reference leads to when its target sits in a part of the scene that is not built yet
// (a prefab instance kept unbuilt while it is inactive, see scene_file.h). Asking builds that part.
class PendingTarget {
  public:
    virtual ~PendingTarget() = default;
    // The target, of the reference's own type (T* as void*); nullptr when there is none any more.
    virtual void* Resolve() const = 0;
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) token_ = p->lifeToken();
    }
    Ref(T& p) : Ref(&p) {}
    // A reference into a part of the scene that is built on first use.
    explicit Ref(std::shared_ptr<const PendingTarget> later) : pending_(std::move(later)) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : Ref(o.get()) {}

    // A pending reference settles on its first read, so game code never sees the difference.
    T* get() const {
        if (!token_.expired()) return ptr_;
        if (pending_) [[unlikely]]
            return Settle();
        return nullptr;
    }
    // Still waiting for its part of the scene to be built (reading it would build it).
    bool pending() const { return pending_ != nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    void reset() {
        ptr_ = nullptr;
        token_.reset();
        pending_.reset();
    }

    // Two refs are equal when they lead to the same live object (all dead refs are equal).
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return get() == o.get();
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }

    // The pointer as stored, even when dead; for identity bookkeeping only, never to dereference.
    const T* raw() const { return ptr_; }

  private:
    T& deref() const {
        T* p = get();
        if (!p) throw NullRefError("reference to a missing or destroyed object");
        return *p;
    }
    T* Settle() const {
        std::shared_ptr<const PendingTarget> later = std::move(pending_);
        T* p = static_cast<T*>(later->Resolve());
        ptr_ = p;
        if (p) token_ = p->lifeToken();
        return p;
    }
    // Mutable so that a pending reference can settle inside a read.
    mutable T* ptr_ = nullptr;
    mutable std::weak_ptr<LifeToken> token_;
    mutable std::shared_ptr<const PendingTarget> pending_;
};

// Casts a Ref to a derived type; empty when the target is not a U.
template <class U, class T>
Ref<U> RefCast(const Ref<T>& r) {
    return Ref<U>(dynamic_cast<U*>(r.get()));
}

}  // namespace eng
