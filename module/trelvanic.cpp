// The Python module: binds the detection call as trelvanic.ostrevik.
//
// Failures reach Python through pybind11's standard translation:
//
//   thrown by the engine or the conversions       raised in Python
//   ---------------------------------------------  -----------------------------
//   std::bad_alloc (memory ran out)                 MemoryError
//   std::length_error (over 2^31 - 1 characters     ValueError
//     or words)
//   std::out_of_range (random device failed)        IndexError
//   std::runtime_error (refused sampleRatio, a      RuntimeError, message kept
//     too-short text)                                 byte for byte
//   utf8::exception (text not UTF-8)                RuntimeError, message kept
//   an argument that does not fit or convert        TypeError (MemoryError when
//                                                     its message cannot be made)
//
// The module registers no translator of its own.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>

#include "engine/ostrevik.h"
#include "module/guarded_dispatch.h"
#include "module/text_argument.h"

namespace py = pybind11;

// pybind11's entry point, under another name: the module's own PyInit_trelvanic
// below hands over to it in the main interpreter only.
#define PyInit_trelvanic trelvanic_pybind11_init
PYBIND11_MODULE(trelvanic, module) {
  module.def(
      "ostrevik",
      [](trelvanic::module::Text text, bool allLanguages, std::int32_t maxResults, float sampleRatio) {
        return trelvanic::ostrevik(text.utf8, allLanguages, maxResults, sampleRatio);
      },
      py::arg("text"), py::arg("allLanguages") = true, py::arg("maxResults") = 3, py::arg("sampleRatio") = 0.25);
  trelvanic::module::GuardedDispatch::install(module.attr("ostrevik"));
}
#undef PyInit_trelvanic

// pybind11 keeps one set of internals for the main interpreter on CPython
// 3.8; in a sub-interpreter its set-up would wait forever for the lock through
// the main interpreter's thread state. Such an import is refused at once,
// after the same version check, which comes first, and before pybind11 has
// done anything.
PYBIND11_PLUGIN_IMPL(trelvanic) {
  PYBIND11_CHECK_PYTHON_VERSION
  if (PyThreadState_Get()->interp != PyInterpreterState_Main()) {
    PyErr_SetString(PyExc_ImportError, "trelvanic supports only the main interpreter, not sub-interpreters");
    return nullptr;
  }
  return trelvanic_pybind11_init();
}
