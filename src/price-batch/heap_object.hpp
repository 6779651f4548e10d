// An object made in memory from the heap, never on a stack: a pipeline, with
// its tables sized for every thread, and the UTF-16 source's raw bytes. A stack
// may have only a few KiB to give (`ulimit -s`), and once the chunks' memory
// has taken the address space (`ulimit -v`) it cannot grow at all; the heap
// says so when it has nothing to give, and the caller refuses.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace price::batch {

template <typename Object>
class HeapObject {
 public:
  HeapObject() = default;
  ~HeapObject() { reset(); }
  HeapObject(const HeapObject&) = delete;
  HeapObject& operator=(const HeapObject&) = delete;
  HeapObject(HeapObject&&) = delete;
  HeapObject& operator=(HeapObject&&) = delete;

  // Makes the object, in place of any made before: false if the memory
  // cannot be had, and then there is none.
  template <typename... Arguments>
  bool make(Arguments&&... arguments) {
    static_assert(alignof(Object) <= alignof(std::max_align_t));
    reset();
    void* const memory = std::malloc(sizeof(Object));
    if (memory == nullptr) {
      return false;
    }
    object_ = new (memory) Object(std::forward<Arguments>(arguments)...);
    return true;
  }

  explicit operator bool() const { return object_ != nullptr; }
  Object* operator->() const { return object_; }
  Object& operator*() const { return *object_; }

 private:
  void reset() {
    if (object_ != nullptr) {
      object_->~Object();
      std::free(object_);
      object_ = nullptr;
    }
  }

  Object* object_ = nullptr;
};

}  // namespace price::batch
