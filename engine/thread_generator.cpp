#include "engine/thread_generator.h"

#include <pthread.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>

#include "engine/fork_count.h"

namespace trelvanic {
namespace {

// A forked child starts with copies of its parent's generators, state and
// all; a generator seeded under another fork count than the current one
// counts as unseeded, so that a child never draws its parent's numbers.
struct ThreadGenerator {
  std::mt19937 engine;
  bool seeded = false;
  std::uint64_t seededAfterForks = 0;

  bool seededInThisProcess() const { return seeded && seededAfterForks == forkCount(); }

  void seed(std::uint32_t value) {
    seededAfterForks = forkCount();
    engine.seed(value);
    seeded = true;
  }
};

// Each thread's generator lives on the heap, found through a thread-specific
// key and freed by the key's destructor when the thread ends. Not a C++
// thread_local: in a library loaded with dlopen, glibc allocates such a
// variable's block at a thread's first access and ends the process when
// that allocation fails, and registering its destructor can fail the same
// way. Here every allocation that can fail is made and checked by this code.
void freeGenerator(void* generator) noexcept {
  const std::unique_ptr<ThreadGenerator> owned(static_cast<ThreadGenerator*>(generator));
}

pthread_key_t generatorKey() {
  static const pthread_key_t key = [] {
    pthread_key_t made;
    const int error = pthread_key_create(&made, freeGenerator);
    if (error == ENOMEM) throw std::bad_alloc();
    if (error != 0) throw std::system_error(error, std::generic_category(), "pthread_key_create");
    return made;
  }();
  return key;
}

// The calling thread's generator, made on its first use; throws
// std::bad_alloc when there is no memory for it.
ThreadGenerator& thisThreadsGenerator() {
  const pthread_key_t key = generatorKey();
  if (void* const existing = pthread_getspecific(key)) return *static_cast<ThreadGenerator*>(existing);
  std::unique_ptr<ThreadGenerator> made(new (std::nothrow) ThreadGenerator);
  if (!made || pthread_setspecific(key, made.get()) != 0) throw std::bad_alloc();
  return *made.release();
}

std::uint32_t deviceSeed() {
  try {
    std::random_device device;
    return device();
  } catch (const std::exception&) {
    throw std::out_of_range("invalid random_device value");
  }
}

}  // namespace

std::mt19937& threadGenerator() {
  ThreadGenerator& generator = thisThreadsGenerator();
  if (!generator.seededInThisProcess()) generator.seed(deviceSeed());
  return generator.engine;
}

void seedThreadGenerator(std::uint32_t seed) { thisThreadsGenerator().seed(seed); }

}  // namespace trelvanic
