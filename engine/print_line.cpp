/*
 * Writes a line and its line feed to standard output with writev, going on after writes that take
 * only part.
 */
#include "engine/print_line.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace trelvanic {

void printLine(std::string_view line) noexcept {
  char newline = '\n';
  iovec parts[] = {{const_cast<char*>(line.data()), line.size()}, {&newline, 1}};
  iovec* part = parts;
  int partsLeft = 2;
  while (partsLeft > 0) {
    const ssize_t written = ::writev(STDOUT_FILENO, part, partsLeft);
    // An interrupted call wrote nothing, so it is retried unchanged.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    // A write cut short goes on after what it took.
    auto taken = static_cast<std::size_t>(written);
    // Parts wholly taken are skipped: of a 3-byte line and its feed, 2 bytes taken leave 1 line
    // byte, 3 leave the feed.
    for (; partsLeft > 0 && taken >= part->iov_len; ++part, --partsLeft) taken -= part->iov_len;
    if (partsLeft > 0) {
      part->iov_base = static_cast<char*>(part->iov_base) + taken;
      part->iov_len -= taken;
    }
  }
}

}  // namespace trelvanic
