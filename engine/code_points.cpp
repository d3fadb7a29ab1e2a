#include "engine/code_points.h"

#include <cstdint>
#include <iterator>

#include <utf8.h>

namespace trelvanic {
namespace {

// An output iterator that counts what is written through it.
class CountingIterator {
 public:
  using iterator_category = std::output_iterator_tag;
  using value_type = void;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = void;

  explicit CountingIterator(std::size_t& count) : count_(&count) {}

  CountingIterator& operator*() { return *this; }
  CountingIterator& operator=(std::uint32_t) {
    ++*count_;
    return *this;
  }
  CountingIterator& operator++() { return *this; }
  CountingIterator operator++(int) { return *this; }

 private:
  std::size_t* count_;
};

}  // namespace

std::size_t countCodePoints(const std::string& text) {
  std::size_t count = 0;
  utf8::utf8to32(text.begin(), text.end(), CountingIterator(count));
  return count;
}

}  // namespace trelvanic
