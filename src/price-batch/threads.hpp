// The few threading primitives the pipeline needs, over the system's own
// (POSIX threads, or the Win32 API): the programs link no C++ runtime, and on
// Windows import only what Windows ships.
#pragma once

#include <cstddef>
#include <new>

namespace price::batch {

// Room for the system's object, which each platform's file checks it fits.
struct alignas(16) NativeStorage {
  unsigned char bytes[64];
};

// The system's object that a platform's file constructed in the storage.
template <typename Native>
Native& native(NativeStorage& storage) {
  static_assert(sizeof(Native) <= sizeof(NativeStorage));
  static_assert(alignof(Native) <= alignof(NativeStorage));
  return *std::launder(reinterpret_cast<Native*>(storage.bytes));
}

class Mutex {
 public:
  Mutex();
  // Defined with each platform's lock: a POSIX one is destroyed, a Windows one
  // holds nothing to free.
  ~Mutex();  // NOLINT(performance-trivially-destructible)
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  void lock();
  void unlock();

 private:
  friend class Condition;
  NativeStorage native_;
};

class Lock {
 public:
  explicit Lock(Mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
  ~Lock() { mutex_.unlock(); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  Mutex& mutex_;
};

class Condition {
 public:
  Condition();
  ~Condition();  // NOLINT(performance-trivially-destructible): as ~Mutex
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;
  // Waits, with the mutex held, until notified (or woken spuriously: callers
  // wait in a loop on their own condition).
  void wait(Mutex& mutex);
  // The same, but waiting at most about `milliseconds` (for a display that
  // redraws on its own as well as when told).
  void wait_for(Mutex& mutex, unsigned milliseconds);
  void notify_one();
  void notify_all();

 private:
  NativeStorage native_;
};

class Thread {
 public:
  // Room on each thread's stack: answering a line takes a few KiB, and a small
  // reservation lets threads start under a tight address-space limit.
  static constexpr std::size_t kStackBytes = std::size_t{256} * 1024;

  Thread() = default;
  ~Thread();  // joins a thread that was started
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Runs work(context) on a new thread; false if the system has none to give.
  bool start(void (*work)(void*), void* context);
  void join();

 private:
  NativeStorage native_{};
  bool started_ = false;
  void (*work_)(void*) = nullptr;
  void* context_ = nullptr;
  friend struct ThreadEntry;
};

}  // namespace price::batch
