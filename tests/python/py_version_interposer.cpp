// Preloaded into a test interpreter (LD_PRELOAD) to make Py_GetVersion report
// another version. Until the interpreter is initialised every caller gets the
// real string, so the interpreter sets itself up as usual (sys.version stays
// real); from then on callers get TRELVANIC_FAKE_PY_VERSION when it is set.
#include <dlfcn.h>

#include <cstdlib>

namespace {

using VersionFunction = const char* (*)();
using InitializedFunction = int (*)();

template <class Function>
Function lookUp(void* handle, const char* name) {
  return reinterpret_cast<Function>(dlsym(handle, name));
}

bool interpreterInitialised() {
  const auto isInitialized = lookUp<InitializedFunction>(RTLD_DEFAULT, "Py_IsInitialized");
  return isInitialized != nullptr && isInitialized() != 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* Py_GetVersion() {
  if (interpreterInitialised()) {
    if (const char* const fake = std::getenv("TRELVANIC_FAKE_PY_VERSION")) return fake;
  }
  const auto real = lookUp<VersionFunction>(RTLD_NEXT, "Py_GetVersion");
  return real != nullptr ? real() : "";
}
