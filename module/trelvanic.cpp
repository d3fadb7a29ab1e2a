// The Python module: binds the detection call as trelvanic.ostrevik.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "engine/ostrevik.h"

namespace py = pybind11;

namespace {

// The text argument: a str in UTF-8, or the bytes of a bytes or bytearray.
struct Text {
  std::string utf8;
};

}  // namespace

namespace pybind11::detail {

// Converts as pybind11 converts a std::string, except that a str whose UTF-8
// form cannot be made for want of memory raises MemoryError, as every other
// shortage does, instead of counting as an argument of the wrong type.
template <>
struct type_caster<Text> {
  PYBIND11_TYPE_CASTER(Text, const_name("str"));

  bool load(handle source, bool convert) {
    if (PyUnicode_Check(source.ptr()) && PyUnicode_AsUTF8AndSize(source.ptr(), nullptr) == nullptr) {
      const bool outOfMemory = PyErr_ExceptionMatches(PyExc_MemoryError) != 0;
      PyErr_Clear();
      if (outOfMemory) throw std::bad_alloc();
      return false;
    }
    make_caster<std::string> text;
    if (!text.load(source, convert)) return false;
    value.utf8 = cast_op<std::string&&>(std::move(text));
    return true;
  }
};

}  // namespace pybind11::detail

// pybind11's entry point, under another name: the module's own PyInit_trelvanic
// below hands over to it in the main interpreter only.
#define PyInit_trelvanic trelvanic_pybind11_init
PYBIND11_MODULE(trelvanic, module) {
  module.def(
      "ostrevik",
      [](Text text, bool allLanguages, std::int32_t maxResults, float sampleRatio) {
        return trelvanic::ostrevik(text.utf8, allLanguages, maxResults, sampleRatio);
      },
      py::arg("text"), py::arg("allLanguages") = true, py::arg("maxResults") = 3, py::arg("sampleRatio") = 0.25);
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
