// The text argument of ostrevik and its conversion from Python.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <new>
#include <string_view>

namespace trelvanic::module {

// A str in UTF-8, or the bytes of a bytes or bytearray object, read where
// they are: the str's own UTF-8 form (which CPython keeps with the str) or the
// object's buffer. The argument outlives the call, and the call holds the
// interpreter lock throughout and runs no Python code, so nothing can change
// or free the bytes meanwhile.
struct Text {
  std::string_view utf8;
};

}  // namespace trelvanic::module

namespace pybind11::detail {

// Accepts what pybind11 accepts for a std::string, converted the same way
// but without a copy (a str's UTF-8 form as pybind11 makes it, bytes and
// bytearray through its std::string_view caster), and is shown as str in the
// signature; except that a str whose UTF-8 form cannot be made for want of
// memory raises MemoryError, as every other shortage does, instead of
// counting as an argument of the wrong type.
template <>
struct type_caster<trelvanic::module::Text> {
  PYBIND11_TYPE_CASTER(trelvanic::module::Text, const_name("str"));

  bool load(handle source, bool convert) {
    if (PyUnicode_Check(source.ptr())) {
      Py_ssize_t size = 0;
      const char* const utf8 = PyUnicode_AsUTF8AndSize(source.ptr(), &size);
      if (utf8 == nullptr) {
        const bool outOfMemory = PyErr_ExceptionMatches(PyExc_MemoryError) != 0;
        PyErr_Clear();
        if (outOfMemory) throw std::bad_alloc();
        return false;
      }
      value.utf8 = std::string_view(utf8, static_cast<std::size_t>(size));
      return true;
    }
    make_caster<std::string_view> bytes;  // bytes and bytearray, as for a std::string
    if (!bytes.load(source, convert)) return false;
    value.utf8 = cast_op<std::string_view>(bytes);
    return true;
  }
};

}  // namespace pybind11::detail
