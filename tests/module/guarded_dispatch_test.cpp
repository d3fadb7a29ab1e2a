// The dispatcher the module installs in place of pybind11's, in an embedded
// interpreter: it goes only where pybind11's dispatcher serves the function.
#include <pybind11/embed.h>

#include <string>

#include <gtest/gtest.h>

#include "module/guarded_dispatch.h"

namespace trelvanic::module {
namespace {

namespace py = pybind11;

void startPython() {
  static const py::scoped_interpreter python;
}

PyObject* otherDispatcher(PyObject*, PyObject*, PyObject*) { Py_RETURN_NONE; }

// pybind11's dispatcher, as the functions it binds use it.
struct Pybind11 : py::cpp_function {
  static constexpr auto& dispatch = dispatcher;
};

TEST(GuardedDispatch, GoesOnlyWherePybind11sDispatcherServes) {
  startPython();
  // Served otherwise: pybind11's calling convention with another entry
  // point; pybind11's entry point with another calling convention; another
  // of both; not a C function at all.
  static PyMethodDef otherEntry{"otherEntry", asMethod(otherDispatcher), METH_VARARGS | METH_KEYWORDS, nullptr};
  static PyMethodDef otherConvention{"otherConvention", asMethod(Pybind11::dispatch), METH_FASTCALL | METH_KEYWORDS,
                                     nullptr};
  const py::object others[] = {
      py::reinterpret_steal<py::object>(PyCFunction_New(&otherEntry, nullptr)),
      py::reinterpret_steal<py::object>(PyCFunction_New(&otherConvention, nullptr)),
      py::module_::import("builtins").attr("len"),
      py::eval("lambda text: text"),
  };
  for (const py::object& other : others) {
    SCOPED_TRACE(std::string(py::repr(other)));
    try {
      GuardedDispatch::install(other);
      ADD_FAILURE() << "installed";
    } catch (const py::import_error& error) {
      EXPECT_STREQ(error.what(),
                   "trelvanic: the function is not bound through the dispatcher of the pybind11 it was built for");
    }
  }

  const py::cpp_function bound([](int a, float b) { return a + b; }, py::arg("a"), py::arg("b"));
  GuardedDispatch::install(bound);
  EXPECT_EQ(bound(1, py::arg("b") = 2.5f).cast<float>(), 3.5f);
  try {
    bound("one");
    ADD_FAILURE() << "matched";
  } catch (const py::error_already_set& error) {
    EXPECT_TRUE(error.matches(PyExc_TypeError)) << error.what();
  }
}

}  // namespace
}  // namespace trelvanic::module
