// The threading primitives over POSIX threads.
#include <pthread.h>
#include <time.h>

#include <new>
#include "threads.hpp"

namespace price::batch {

Mutex::Mutex() {
  pthread_mutexattr_t attributes;
  const bool made = pthread_mutexattr_init(&attributes) == 0;
#ifdef PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP
  // glibc: a thread that finds the lock held spins a little before it sleeps.
  // The lock is held only to move a chunk from one state to the next, so it
  // is nearly always had without a system call either way.
  if (made) {
    static_cast<void>(pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP));
  }
#endif
  pthread_mutex_init(new (native_.bytes) pthread_mutex_t, made ? &attributes : nullptr);
  if (made) {
    pthread_mutexattr_destroy(&attributes);
  }
}
Mutex::~Mutex() { pthread_mutex_destroy(&native<pthread_mutex_t>(native_)); }
void Mutex::lock() { pthread_mutex_lock(&native<pthread_mutex_t>(native_)); }
void Mutex::unlock() { pthread_mutex_unlock(&native<pthread_mutex_t>(native_)); }

Condition::Condition() { pthread_cond_init(new (native_.bytes) pthread_cond_t, nullptr); }
Condition::~Condition() { pthread_cond_destroy(&native<pthread_cond_t>(native_)); }
void Condition::wait(Mutex& mutex) {
  pthread_cond_wait(&native<pthread_cond_t>(native_), &native<pthread_mutex_t>(mutex.native_));
}
void Condition::wait_for(Mutex& mutex, unsigned milliseconds) {
  // The condition's clock is the real time: a clock set meanwhile changes one
  // wait's length, and a notification ends it either way.
  timespec until{};
  clock_gettime(CLOCK_REALTIME, &until);
  constexpr long kNanoseconds = 1000000000L;
  const long nanoseconds = until.tv_nsec + static_cast<long>(milliseconds % 1000U) * 1000000L;
  until.tv_sec += static_cast<time_t>(milliseconds / 1000U) + nanoseconds / kNanoseconds;
  until.tv_nsec = nanoseconds % kNanoseconds;
  pthread_cond_timedwait(&native<pthread_cond_t>(native_), &native<pthread_mutex_t>(mutex.native_),
                         &until);
}
void Condition::notify_one() { pthread_cond_signal(&native<pthread_cond_t>(native_)); }
void Condition::notify_all() { pthread_cond_broadcast(&native<pthread_cond_t>(native_)); }

struct ThreadEntry {
  static void* run(void* thread) {
    const Thread& self = *static_cast<Thread*>(thread);
    self.work_(self.context_);
    return nullptr;
  }
};

bool Thread::start(void (*work)(void*), void* context) {
  work_ = work;
  context_ = context;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    return false;
  }
  pthread_attr_setstacksize(&attributes, kStackBytes);
  started_ =
      pthread_create(new (native_.bytes) pthread_t, &attributes, ThreadEntry::run, this) == 0;
  pthread_attr_destroy(&attributes);
  return started_;
}

void Thread::join() {
  if (started_) {
    pthread_join(native<pthread_t>(native_), nullptr);
    started_ = false;
  }
}

Thread::~Thread() { join(); }

}  // namespace price::batch
