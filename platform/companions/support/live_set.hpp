// The objects a companion has handed out as handles: a handle is only ever
// used while it names one of them, so a stale, forged or NULL handle is
// refused instead of being followed.
#pragma once

#include <mutex>
#include <set>

#include "plat/types.h"

namespace melv::companion {

template <typename T>
class LiveSet {
 public:
  void add(T *item) {
    std::lock_guard<std::mutex> guard(lock_);
    items_.insert(item);
  }
  // The object a handle names, null when none.
  T *find(HANDLE handle) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = items_.find(static_cast<T *>(handle));
    return found == items_.end() ? nullptr : *found;
  }
  // Takes the object out (the caller frees it), null when none.
  T *take(HANDLE handle) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = items_.find(static_cast<T *>(handle));
    if (found == items_.end()) return nullptr;
    T *item = *found;
    items_.erase(found);
    return item;
  }
  // For changes to a live object that two threads might make at once.
  std::mutex &lock() { return lock_; }

 private:
  std::mutex lock_;
  std::set<T *> items_;
};

}  // namespace melv::companion
