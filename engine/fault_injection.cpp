/*
 * In builds defining TRELVANIC_FAULT_INJECTION, throws the failure the environment names, for
 * tests of how counting failures are reported; other builds compile nothing here.
 */
#include "engine/fault_injection.h"

#ifdef TRELVANIC_FAULT_INJECTION

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace trelvanic {

void injectFault(const char* step) {
  const char* const fault = std::getenv("TRELVANIC_FAULT");
  if (fault == nullptr) return;
  const char* const onlyStep = std::getenv("TRELVANIC_FAULT_STEP");
  if (onlyStep != nullptr && std::string_view(onlyStep) != step) return;
  const std::string_view name(fault);
  if (name == "memory") throw std::bad_alloc();
  if (name == "random") throw std::out_of_range("invalid random_device value");
  // Any other fault name throws nothing, so the worker runs normally.
  if (name == "lock") throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
}

}  // namespace trelvanic

#endif
