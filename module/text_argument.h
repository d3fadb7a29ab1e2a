// The text argument of ostrevik and its conversion from Python.
#pragma once

#include <pybind11/pybind11.h>

#include <new>
#include <string>
#include <utility>

namespace trelvanic::module {

// A str in UTF-8, or the bytes of a bytes or bytearray object.
struct Text {
  std::string utf8;
};

}  // namespace trelvanic::module

namespace pybind11::detail {

// Converts as pybind11 converts a std::string (and is shown as str in the
// signature), except that a str whose UTF-8 form cannot be made for want of
// memory raises MemoryError, as every other shortage does, instead of
// counting as an argument of the wrong type.
template <>
struct type_caster<trelvanic::module::Text> {
  PYBIND11_TYPE_CASTER(trelvanic::module::Text, const_name("str"));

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
