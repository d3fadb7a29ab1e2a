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

TEST(GuardedDispatch, KeywordArgumentsThatFailToCopyRaiseTheCopysError) {
  startPython();
  // A call from Python hands the function an exact dict of keyword
  // arguments; a C caller may hand it a dict subclass, which PyDict_Copy
  // copies through its keys() when it iterates otherwise than dict: here
  // keys() raises, and the function is not called.
  const py::dict scope;
  py::exec(R"(
class Keywords(dict):
    def __iter__(self):
        return super().__iter__()

    def keys(self):
        raise LookupError("keys refused")
)",
           scope);
  const py::object keywords = scope["Keywords"](py::arg("a") = 1, py::arg("b") = 2.5f);
  int calls = 0;
  const py::cpp_function bound(
      [&calls](int a, float b) {
        ++calls;
        return a + b;
      },
      py::arg("a"), py::arg("b"));
  GuardedDispatch::install(bound);

  const py::tuple noArguments;
  const auto result = py::reinterpret_steal<py::object>(PyObject_Call(bound.ptr(), noArguments.ptr(), keywords.ptr()));
  EXPECT_FALSE(result);
  EXPECT_EQ(calls, 0);
  ASSERT_NE(PyErr_Occurred(), nullptr);
  const py::error_already_set error;
  EXPECT_TRUE(error.matches(PyExc_LookupError)) << error.what();
  EXPECT_EQ(std::string(py::str(error.value())), "keys refused");
}

}  // namespace
}  // namespace trelvanic::module
