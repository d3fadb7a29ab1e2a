// The text argument of ostrevik and its conversion from Python.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <new>
#include <optional>
#include <string_view>

#include "module/exported_buffer.h"

namespace trelvanic::module {

// A str in UTF-8, or the bytes of a bytes or bytearray object, read where
// they are: the str's own UTF-8 form (which CPython keeps with the str) or the
// object's bytes.
struct Text {
  std::string_view utf8;
};

}  // namespace trelvanic::module

namespace pybind11::detail {

// Accepts what pybind11 accepts for a std::string (a str, made UTF-8 as
// pybind11 makes it; bytes; bytearray), without a copy, and is shown as str
// in the signature; except that a str whose UTF-8 form cannot be made for
// want of memory raises MemoryError, as every other shortage does, instead of
// counting as an argument of the wrong type.
//
// The bytes stay valid while the caster lives, which is until the call has
// returned and its result has been converted. The conversions of the later
// arguments run Python code (__index__, __float__, __bool__), which may drop
// the caller's last reference to the text or resize a bytearray. The text
// itself stays alive: the call's argument tuple holds it, or the copy of the
// keyword arguments that guarded_dispatch.h hands pybind11. A str or bytes
// cannot change; a bytearray's buffer is exported, so that resizing it raises
// BufferError instead. Only a bytearray makes an export: a str or bytes
// leaves the caster's optional buffer empty.
template <>
struct type_caster<trelvanic::module::Text> {
  PYBIND11_TYPE_CASTER(trelvanic::module::Text, const_name("str"));

  // pybind11 value-initialises its argument casters, and value-initialising
  // a class without a constructor of its own zeroes all of it: here the
  // storage of the bytearray's Py_buffer, on every call, whatever the text.
  type_caster() {}

  bool load(handle source, bool /*convert*/) {
    PyObject* const text = source.ptr();
    if (PyUnicode_Check(text)) {
      Py_ssize_t size = 0;
      const char* const utf8 = PyUnicode_AsUTF8AndSize(text, &size);
      if (utf8 == nullptr) {
        const bool outOfMemory = PyErr_ExceptionMatches(PyExc_MemoryError) != 0;
        PyErr_Clear();
        if (outOfMemory) throw std::bad_alloc();
        return false;
      }
      value.utf8 = std::string_view(utf8, static_cast<std::size_t>(size));
    } else if (PyBytes_Check(text)) {
      value.utf8 = std::string_view(PyBytes_AS_STRING(text), static_cast<std::size_t>(PyBytes_GET_SIZE(text)));
    } else if (PyByteArray_Check(text)) {
      value.utf8 = buffer_.emplace(source).bytes();
    } else {
      return false;
    }
    return true;
  }

 private:
  std::optional<trelvanic::module::ExportedBuffer> buffer_;  // the bytearray read, if any
};

}  // namespace pybind11::detail
