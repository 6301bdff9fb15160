// Reference counting for the updater's shared objects: a count that starts
// at 1, atomic add-reference and release (the release that reaches 0
// deletes), and a process-wide count of live objects that the program
// writes to its history log at exit.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace jorvekt {

class RefCounted {
 public:
  RefCounted();
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  void AddRef() const;
  void Release() const;

 protected:
  virtual ~RefCounted();

 private:
  mutable std::atomic<std::int32_t> refs_{1};
};

// Reference-counted objects constructed and not yet destroyed.
std::int32_t LiveObjectCount();

// A holder of one reference. Adopt takes over the creation reference of a
// new object; Retain adds a reference of its own.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  static Ref Adopt(T* object) {
    Ref r;
    r.p_ = object;
    return r;
  }
  static Ref Retain(T* object) {
    if (object != nullptr) object->AddRef();
    return Adopt(object);
  }
  Ref(const Ref& other) : p_(other.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& other) : p_(other.get()) {
    if (p_ != nullptr) p_->AddRef();
  }
  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Ref() {
    if (p_ != nullptr) p_->Release();
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { *this = Ref(); }
  friend bool operator==(const Ref& r, std::nullptr_t) { return r.p_ == nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }

 private:
  T* p_ = nullptr;
};

// A new object with its creation reference held by the result.
template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
  return Ref<T>::Adopt(new T(std::forward<Args>(args)...));
}

}  // namespace jorvekt
