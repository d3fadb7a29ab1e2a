// A text whose last byte is the last readable one: the page after it is
// mapped without access, so a read past the end faults in every build, not
// only under AddressSanitizer.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

namespace trelvanic::test {

class FencedText {
 public:
  explicit FencedText(std::string_view text)
      : pageBytes_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
        mapping_(map((text.size() / pageBytes_ + 2) * pageBytes_)) {
    char* const fence = mapping_.get() + mapping_.get_deleter().bytes - pageBytes_;
    if (mprotect(fence, pageBytes_, PROT_NONE) != 0) throw std::bad_alloc();
    if (!text.empty()) std::memcpy(fence - text.size(), text.data(), text.size());
    text_ = std::string_view(fence - text.size(), text.size());
    // A byte readable after the text would hide every read one byte too far.
    const char* const end = text_.data() + text_.size();
    if (end != fence || reinterpret_cast<std::uintptr_t>(end) % pageBytes_ != 0) {
      throw std::logic_error("FencedText: the text does not end where the page without access starts");
    }
  }
  FencedText(const FencedText&) = delete;
  FencedText& operator=(const FencedText&) = delete;

  // The text, ending at the fence.
  std::string_view text() const { return text_; }

  // The text as if it went on for a page: those bytes lie behind the fence,
  // and reading any of them faults.
  std::string_view runningOn() const { return std::string_view(text_.data(), text_.size() + pageBytes_); }

 private:
  struct Unmap {
    std::size_t bytes;
    void operator()(char* mapped) const { munmap(mapped, bytes); }
  };
  using Mapping = std::unique_ptr<char, Unmap>;

  static Mapping map(std::size_t bytes) {
    void* const mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    return Mapping(static_cast<char*>(mapped), Unmap{bytes});
  }

  std::size_t pageBytes_;
  Mapping mapping_;
  std::string_view text_;
};

}  // namespace trelvanic::test
