// The dispatcher between CPython and a function bound by pybind11: pybind11's
// own, called with the keyword arguments held for the call and with nothing
// thrown left to escape through the interpreter's C frames.
#pragma once

#include <pybind11/pybind11.h>

#include <cxxabi.h>

namespace trelvanic::module {

// A function of CPython's METH_VARARGS | METH_KEYWORDS convention as the
// PyCFunction that a PyMethodDef holds.
inline PyCFunction asMethod(PyObject* (*const method)(PyObject*, PyObject*, PyObject*)) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(method));
}

// Two things pybind11's dispatcher leaves to its caller:
//
// - It reads keyword arguments as borrowed references from the dictionary it
//   is handed, which for f(**d) CPython 3.8 hands over as the caller's own d.
//   Converting one argument can run Python code (__index__, __float__,
//   __bool__) that removes another from d and frees it before it is
//   converted. Here pybind11 is handed a copy that holds every value until
//   the call returns.
// - It builds the TypeError's message for arguments that match no signature
//   (the signature and the repr of every argument) after its own try block:
//   a std::bad_alloc from that string would end the process. Here whatever
//   still escapes becomes a Python exception by pybind11's own translation
//   (std::bad_alloc: MemoryError).
//
// Everything else, the matching, the conversions and every message, stays
// pybind11's.
class GuardedDispatch : private pybind11::cpp_function {
 public:
  // Routes every call of function, made by pybind11's def, through
  // guardedDispatch. Throws pybind11::import_error when function is not one
  // that pybind11's dispatcher serves as this header expects: another
  // pybind11 might bind functions otherwise, and the guard would be bypassed
  // or would break the call.
  static void install(const pybind11::handle function) {
    if (!PyCFunction_Check(function.ptr())) throw pybind11::import_error(kUnexpectedBinding);
    PyMethodDef* const definition = reinterpret_cast<PyCFunctionObject*>(function.ptr())->m_ml;
    if (definition->ml_meth != asMethod(dispatcher) || definition->ml_flags != (METH_VARARGS | METH_KEYWORDS)) {
      throw pybind11::import_error(kUnexpectedBinding);
    }
    definition->ml_meth = asMethod(guardedDispatch);
  }

 private:
  static constexpr const char* kUnexpectedBinding =
      "trelvanic: the function is not bound through the dispatcher of the pybind11 it was built for";

  static PyObject* guardedDispatch(PyObject* self, PyObject* args, PyObject* kwargs) {
    try {
      return kwargs == nullptr ? dispatcher(self, args, nullptr) : dispatchHoldingKwargs(self, args, kwargs);
    } catch (abi::__forced_unwind&) {  // a cancelled thread unwinds on
      throw;
    } catch (...) {
      pybind11::detail::try_translate_exceptions();
      return nullptr;
    }
  }

  // pybind11's dispatcher, handed a copy of kwargs; nullptr, with
  // PyDict_Copy's error set, when the copy fails. Kept out of line: inlined,
  // the registers it saves would be saved for a call without keyword
  // arguments too.
  [[gnu::noinline]] static PyObject* dispatchHoldingKwargs(PyObject* self, PyObject* args, PyObject* kwargs) {
    const auto heldKwargs = pybind11::reinterpret_steal<pybind11::object>(PyDict_Copy(kwargs));
    if (!heldKwargs) return nullptr;
    return dispatcher(self, args, heldKwargs.ptr());
  }
};

}  // namespace trelvanic::module
