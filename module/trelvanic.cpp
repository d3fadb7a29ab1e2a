// The Python module: binds the detection call as trelvanic.ostrevik.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "engine/ostrevik.h"

namespace py = pybind11;

// pybind11's entry point, under another name: the module's own PyInit_trelvanic
// below hands over to it in the main interpreter only.
#define PyInit_trelvanic trelvanic_pybind11_init
PYBIND11_MODULE(trelvanic, module) {
  module.def("ostrevik", &trelvanic::ostrevik, py::arg("text"), py::arg("allLanguages") = true,
             py::arg("maxResults") = 3, py::arg("sampleRatio") = 0.25);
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
