// Fault injection for tests of how failures in the counting are reported.
//
// In a build with TRELVANIC_FAULT_INJECTION defined, every counting worker
// first reads the environment variable TRELVANIC_FAULT and throws what it
// names: "memory" std::bad_alloc, "random" the random device's
// std::out_of_range, "lock" the std::system_error of a failed lock. If
// TRELVANIC_FAULT_STEP is set too, only the workers of the step it names
// throw: "validation", "tokens" or "words". In every other build
// injectFault() does nothing.
#pragma once

namespace trelvanic {

#ifdef TRELVANIC_FAULT_INJECTION
void injectFault(const char* step);
#else
inline void injectFault(const char*) {}
#endif

}  // namespace trelvanic
