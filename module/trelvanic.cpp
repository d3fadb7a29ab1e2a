// The Python module: binds the detection call as trelvanic.ostrevik.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "engine/ostrevik.h"

namespace py = pybind11;

PYBIND11_MODULE(trelvanic, module) {
  module.def("ostrevik", &trelvanic::ostrevik, py::arg("text"), py::arg("allLanguages") = true,
             py::arg("maxResults") = 3, py::arg("sampleRatio") = 0.25);
}
