// Preloaded into a test interpreter (LD_PRELOAD) to stand for a process that
// may start only so many threads more, as under a limit on tasks (a
// container's pids limit) or on address space: pthread_create lets the first
// TRELVANIC_THREADS_ALLOWED calls (default 0) through to the real one and
// refuses every later one with EAGAIN, as the system does. The process can
// ask how many threads were asked for through trelvanic_thread_requests().
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::atomic<long> requests{0};

long allowed() {
  const char* const value = std::getenv("TRELVANIC_THREADS_ALLOWED");
  return value != nullptr ? std::strtol(value, nullptr, 10) : 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread,
                                                                     const pthread_attr_t* attributes,
                                                                     void* (*start)(void*),
                                                                     void* argument) noexcept {
  if (requests++ >= allowed()) return EAGAIN;
  const auto real = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
  return real != nullptr ? real(thread, attributes, start, argument) : EAGAIN;
}

extern "C" __attribute__((visibility("default"))) long trelvanic_thread_requests() { return requests.load(); }
