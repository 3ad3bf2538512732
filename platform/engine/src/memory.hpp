// Engine memory. Every block of a drawing call comes from the layer's counted
// heap, so a test can fail any allocation of a call and see it fail cleanly;
// nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "plat/errors.h"
#include "plat/memory.h"

namespace eng {

// A block of the process heap; null with ERROR_NOT_ENOUGH_MEMORY.
inline void *heap_alloc(size_t bytes, bool zero) {
  void *block = HeapAlloc(GetProcessHeap(), zero ? HEAP_ZERO_MEMORY : 0, bytes == 0 ? 1 : bytes);
  if (block == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

inline void heap_free(void *block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

// A zero-filled heap record constructed in place; null when out of memory.
template <typename T>
T *create() {
  void *block = heap_alloc(sizeof(T), true);
  return block == nullptr ? nullptr : new (block) T();
}

template <typename T>
void destroy(T *record) {
  if (record == nullptr) return;
  record->~T();
  heap_free(record);
}

// A growable array of plain elements on the heap. Every operation that can
// fail returns false with ERROR_NOT_ENOUGH_MEMORY and leaves the array as it
// was.
template <typename T>
class Vec {
  static_assert(std::is_trivially_copyable_v<T>, "plain elements only");

 public:
  Vec() = default;
  ~Vec() { heap_free(data_); }
  Vec(const Vec &) = delete;
  Vec &operator=(const Vec &) = delete;

  T *data() { return data_; }
  const T *data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T &operator[](size_t i) { return data_[i]; }
  const T &operator[](size_t i) const { return data_[i]; }
  T &back() { return data_[size_ - 1]; }
  const T &back() const { return data_[size_ - 1]; }

  // Makes room for n elements in all.
  bool reserve(size_t n) {
    if (n <= capacity_) return true;
    size_t wanted = capacity_ < 8 ? 8 : capacity_ * 2;
    if (wanted < n) wanted = n;
    if (wanted > SIZE_MAX / sizeof(T)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    void *grown = data_ == nullptr ? heap_alloc(wanted * sizeof(T), false)
                                   : HeapReAlloc(GetProcessHeap(), 0, data_, wanted * sizeof(T));
    if (grown == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    data_ = static_cast<T *>(grown);
    capacity_ = wanted;
    return true;
  }

  // Exactly n elements, zero-filled.
  bool assign_zero(size_t n) {
    if (!reserve(n)) return false;
    if (n != 0) std::memset(static_cast<void *>(data_), 0, n * sizeof(T));
    size_ = n;
    return true;
  }

  bool append(const T *items, size_t n) {
    if (n > SIZE_MAX - size_ || !reserve(size_ + n)) return false;
    if (n != 0) std::memcpy(static_cast<void *>(data_ + size_), items, n * sizeof(T));
    size_ += n;
    return true;
  }

  bool push(const T &item) { return append(&item, 1); }
  void pop() { --size_; }
  void clear() { size_ = 0; }
  void swap(Vec &other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  T *data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// The live records of one kind, so that a pointer handed back by a caller is
// used only when the engine made it and has not freed it.
template <typename T>
class LiveSet {
 public:
  bool add(T *record) {
    std::lock_guard<std::mutex> guard(lock_);
    try {
      set_.insert(record);
    } catch (...) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    return true;
  }
  void remove(T *record) {
    std::lock_guard<std::mutex> guard(lock_);
    set_.erase(record);
    if (last_ == record) last_ = nullptr;
  }
  // The record at this address, or null when it is not a live one.
  T *find(const void *address) {
    std::lock_guard<std::mutex> guard(lock_);
    // A driver asks for one record many times in a row (a path enumerated
    // piece by piece): the last one found is checked before the set.
    if (address != last_) {
      if (set_.count(address) == 0) return nullptr;
      last_ = address;
    }
    return static_cast<T *>(const_cast<void *>(address));
  }

 private:
  std::mutex lock_;
  std::unordered_set<const void *> set_;
  const void *last_ = nullptr;  // live while it is not null
};

// A process-wide set that outlives every static destructor.
template <typename T>
LiveSet<T> &live() {
  static LiveSet<T> *instance = new LiveSet<T>;
  return *instance;
}

// A zero-filled record registered as live; null when out of memory.
template <typename T>
T *create_live() {
  T *record = create<T>();
  if (record != nullptr && !live<T>().add(record)) {
    destroy(record);
    return nullptr;
  }
  return record;
}

// The live record of this kind at an address handed back by a caller.
template <typename T>
T *find_live(const void *address) {
  return address == nullptr ? nullptr : live<T>().find(address);
}

template <typename T>
void destroy_live(T *record) {
  if (record == nullptr) return;
  live<T>().remove(record);
  destroy(record);
}

}  // namespace eng
