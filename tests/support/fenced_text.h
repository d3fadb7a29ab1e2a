// A text whose last byte is the last readable one: the page after it is
// mapped without access, so a read past the end faults in every build, not
// only under AddressSanitizer.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

namespace trelvanic::test {

class FencedText {
 public:
  explicit FencedText(std::string_view text)
      : pageBytes_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
        mappedBytes_((text.size() / pageBytes_ + 2) * pageBytes_) {
    void* const mapped = mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    mapping_ = static_cast<char*>(mapped);
    char* const fence = mapping_ + mappedBytes_ - pageBytes_;
    if (mprotect(fence, pageBytes_, PROT_NONE) != 0) {
      munmap(mapping_, mappedBytes_);
      throw std::bad_alloc();
    }
    if (!text.empty()) std::memcpy(fence - text.size(), text.data(), text.size());
    text_ = std::string_view(fence - text.size(), text.size());
  }
  FencedText(const FencedText&) = delete;
  FencedText& operator=(const FencedText&) = delete;
  ~FencedText() { munmap(mapping_, mappedBytes_); }

  // The text, ending at the fence.
  std::string_view text() const { return text_; }

  // The text as if it went on for a page: those bytes lie behind the fence,
  // and reading any of them faults.
  std::string_view runningOn() const { return std::string_view(text_.data(), text_.size() + pageBytes_); }

 private:
  std::size_t pageBytes_;
  std::size_t mappedBytes_;
  char* mapping_ = nullptr;
  std::string_view text_;
};

}  // namespace trelvanic::test
