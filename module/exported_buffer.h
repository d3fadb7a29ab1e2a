// A Python object's buffer, exported for as long as this object lives.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string_view>

namespace trelvanic::module {

// While it is exported, a buffer stays where it is: its exporter refuses to
// resize or free it (a bytearray raises BufferError), and the export holds a
// reference to the exporter. Released when this object is destroyed, which
// needs the interpreter lock.
class ExportedBuffer {
 public:
  // Exports the buffer of exporter, which supports the buffer protocol;
  // throws pybind11::error_already_set when the exporter refuses.
  explicit ExportedBuffer(const pybind11::handle exporter) {
    if (PyObject_GetBuffer(exporter.ptr(), &view_, PyBUF_SIMPLE) != 0) throw pybind11::error_already_set();
  }
  ExportedBuffer(const ExportedBuffer&) = delete;
  ExportedBuffer& operator=(const ExportedBuffer&) = delete;
  ~ExportedBuffer() { PyBuffer_Release(&view_); }

  std::string_view bytes() const {
    return std::string_view(static_cast<const char*>(view_.buf), static_cast<std::size_t>(view_.len));
  }

 private:
  Py_buffer view_;  // filled by PyObject_GetBuffer: the object exists only once the export has succeeded
};

}  // namespace trelvanic::module
