// A text whose last byte is the last readable one: the page after it is
// mapped without access, so a read past the end faults in every build, not
// only under AddressSanitizer.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

namespace trelvanic::test {

class FencedText {
 public:
  explicit FencedText(std::string_view text)
      : pageBytes_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
        readableBytes_((text.size() / pageBytes_ + 1) * pageBytes_),
        mappedBytes_(readableBytes_ + pageBytes_) {
    void* const mapped = mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    mapping_ = static_cast<char*>(mapped);
    if (mprotect(mapping_ + readableBytes_, pageBytes_, PROT_NONE) != 0) {
      munmap(mapping_, mappedBytes_);
      throw std::bad_alloc();
    }
    fence_ = mapping_ + readableBytes_;
    if (!text.empty()) std::memcpy(fence_ - text.size(), text.data(), text.size());
    size_ = text.size();
  }
  FencedText(const FencedText&) = delete;
  FencedText& operator=(const FencedText&) = delete;
  ~FencedText() { munmap(mapping_, mappedBytes_); }

  // The text, ending at the fence.
  std::string_view text() const { return std::string_view(fence_ - size_, size_); }

  // The text as if it went on for beyond more bytes (at most a page): those
  // lie behind the fence, and reading any of them faults.
  std::string_view runningOn(std::size_t beyond) const {
    return std::string_view(fence_ - size_, size_ + std::min(beyond, pageBytes_));
  }

 private:
  std::size_t pageBytes_;
  std::size_t readableBytes_;
  std::size_t mappedBytes_;
  char* mapping_ = nullptr;
  char* fence_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace trelvanic::test
