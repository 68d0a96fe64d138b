#pragma once

// A mutex over one value that breaks for good when a holder ends abnormally.
// std::mutex has no such state, yet a value left half-changed by an
// exception must not be used again: a guard released while an exception
// unwinds the stack (more exceptions in flight than when it was taken) marks
// the mutex poisoned, and every later `lock` answers nothing.

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace lumvex::shell {

template <class T>
class PoisonableMutex {
 public:
  // Holds the mutex until it goes; moves, never copies.
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), lock_(std::move(other.lock_)), unwinding_(other.unwinding_) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    ~Guard() {
      if (owner_ && std::uncaught_exceptions() > unwinding_) owner_->poisoned_ = true;
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class PoisonableMutex;
    explicit Guard(PoisonableMutex& owner)
        : owner_(&owner), lock_(owner.mutex_), unwinding_(std::uncaught_exceptions()) {}

    PoisonableMutex* owner_;
    std::unique_lock<std::mutex> lock_;
    int unwinding_;
  };

  explicit PoisonableMutex(T value) : value_(std::move(value)) {}
  PoisonableMutex(const PoisonableMutex&) = delete;
  PoisonableMutex& operator=(const PoisonableMutex&) = delete;

  // Waits for the mutex; nothing (and the mutex released at once) when it
  // is poisoned.
  std::optional<Guard> lock() {
    Guard guard(*this);
    if (poisoned_) return std::nullopt;
    return std::optional<Guard>(std::move(guard));
  }

  // Read without taking the mutex; a holder may poison it right after.
  bool poisoned() const { return poisoned_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};  // set only while mutex_ is held
  T value_;
};

}  // namespace lumvex::shell
