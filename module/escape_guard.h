// A last guard between a bound function and CPython: no C++ exception may
// leave through the interpreter's C frames.
#pragma once

#include <pybind11/pybind11.h>

#include <cxxabi.h>


namespace trelvanic::module {

// pybind11 translates what the bound function throws, but builds the
// TypeError's message for arguments that match no signature (the signature
// and the repr of every argument) after its own try block: a std::bad_alloc
// from that string would end the process. This dispatcher calls pybind11's
// and turns whatever still escapes into a Python exception by pybind11's own
// translation (std::bad_alloc into MemoryError). Everything else, the
// matching, the conversions and every message, stays pybind11's.
class EscapeGuard : private pybind11::cpp_function {
 public:
  // Routes every call of function, made by pybind11's def, through guardedDispatch.
  static void install(const pybind11::handle function) {
    PyMethodDef* const definition = reinterpret_cast<PyCFunctionObject*>(function.ptr())->m_ml;
    definition->ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(guardedDispatch));
  }

 private:
  static PyObject* guardedDispatch(PyObject* self, PyObject* args, PyObject* kwargs) {
    try {
      return dispatcher(self, args, kwargs);
    } catch (abi::__forced_unwind&) {  // a cancelled thread unwinds on
      throw;
    } catch (...) {
      pybind11::detail::try_translate_exceptions();
      return nullptr;
    }
  }
};

}  // namespace trelvanic::module
