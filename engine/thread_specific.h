// One object per thread, made on the thread's first use and destroyed when
// the thread ends.
#pragma once

#include <pthread.h>

#include <memory>
#include <new>

namespace trelvanic {

// A thread-specific key and the objects it finds. Not a C++ thread_local: in
// a library loaded with dlopen, glibc allocates a thread_local's block at a
// thread's first access and ends the process when that allocation fails, and
// registering its destructor can fail the same way. Here the one allocation,
// the object's, is checked. The key is never deleted: threads may use their
// objects until the process ends, also while statics are destroyed at exit.
template <class T>
class ThreadSpecific {
 public:
  // Throws std::bad_alloc when the system has no key left to give.
  ThreadSpecific() {
    if (pthread_key_create(&key_, destroy) != 0) throw std::bad_alloc();
  }
  ThreadSpecific(const ThreadSpecific&) = delete;
  ThreadSpecific& operator=(const ThreadSpecific&) = delete;

  // The calling thread's object, value-initialised on its first use; nullptr
  // when there is no memory for it (the next call tries again).
  T* get() noexcept {
    if (void* const existing = pthread_getspecific(key_)) return static_cast<T*>(existing);
    std::unique_ptr<T> made(new (std::nothrow) T());
    if (!made || pthread_setspecific(key_, made.get()) != 0) return nullptr;
    return made.release();
  }

 private:
  static void destroy(void* object) noexcept { const std::unique_ptr<T> owned(static_cast<T*>(object)); }

  pthread_key_t key_;
};

}  // namespace trelvanic
