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
  ExportedBuffer() = default;
  ExportedBuffer(const ExportedBuffer&) = delete;
  ExportedBuffer& operator=(const ExportedBuffer&) = delete;
  ~ExportedBuffer() { release(); }

  // Exports the buffer of exporter, which supports the buffer protocol, in
  // place of any held before; throws pybind11::error_already_set when the
  // exporter refuses.
  void hold(const pybind11::handle exporter) {
    release();
    if (PyObject_GetBuffer(exporter.ptr(), &view_, PyBUF_SIMPLE) != 0) throw pybind11::error_already_set();
    held_ = true;
  }

  std::string_view bytes() const {
    return held_ ? std::string_view(static_cast<const char*>(view_.buf), static_cast<std::size_t>(view_.len))
                 : std::string_view();
  }

 private:
  void release() {
    if (held_) PyBuffer_Release(&view_);
    held_ = false;
  }

  Py_buffer view_{};
  bool held_ = false;
};

}  // namespace trelvanic::module
