#include "engine/random_int.h"

#include <exception>
#include <stdexcept>

namespace trelvanic {
namespace {

struct ThreadGenerator {
  std::mt19937 engine;
  bool seeded = false;
};

ThreadGenerator& thisThreadsGenerator() {
  thread_local ThreadGenerator generator;
  return generator;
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
  if (!generator.seeded) {
    generator.engine.seed(deviceSeed());
    generator.seeded = true;
  }
  return generator.engine;
}

void seedThreadGenerator(std::uint32_t seed) {
  ThreadGenerator& generator = thisThreadsGenerator();
  generator.engine.seed(seed);
  generator.seeded = true;
}

}  // namespace trelvanic
