// A printed line reaches standard output whole when a signal interrupts its
// write: before any byte was taken (EINTR), or after a part of it.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "engine/print_line.h"

namespace trelvanic {
namespace {

using namespace std::chrono_literals;

void check(bool done, const char* what) {
  if (!done) throw std::system_error(errno, std::generic_category(), what);
}

// A pipe of one page on file descriptor 1 for the object's lifetime.
class PipeOnStdout {
 public:
  PipeOnStdout() {
    check(::pipe(ends_) == 0, "pipe");
    ::fcntl(ends_[1], F_SETPIPE_SZ, 4096);
    capacity_ = ::fcntl(ends_[1], F_GETPIPE_SZ);
    check(capacity_ > 0, "F_GETPIPE_SZ");
    saved_ = ::dup(STDOUT_FILENO);
    check(saved_ >= 0 && ::dup2(ends_[1], STDOUT_FILENO) >= 0, "dup2");
  }
  ~PipeOnStdout() {
    closeWriting();
    ::close(ends_[0]);
  }
  PipeOnStdout(const PipeOnStdout&) = delete;
  PipeOnStdout& operator=(const PipeOnStdout&) = delete;

  int capacity() const { return capacity_; }
  void fill() { check(::write(ends_[1], std::string(capacity_, '.').data(), capacity_) == capacity_, "write"); }
  int waiting() const {
    int bytes = 0;
    ::ioctl(ends_[0], FIONREAD, &bytes);
    return bytes;
  }
  // Standard output back where it was, and the pipe's writing end closed.
  void closeWriting() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    ::close(ends_[1]);
    saved_ = -1;
  }

  // Up to bytes bytes, fewer once the writing end is closed.
  std::string read(std::size_t bytes) {
    std::string got(bytes, '\0');
    std::size_t at = 0;
    for (ssize_t n = 1; at < bytes && n > 0; at += static_cast<std::size_t>(n)) {
      n = std::max<ssize_t>(::read(ends_[0], &got[at], bytes - at), 0);
    }
    got.resize(at);
    return got;
  }

 private:
  int ends_[2] = {-1, -1};
  int capacity_ = 0;
  int saved_ = -1;
};

// The signals handled so far.
std::atomic<int> handled{0};

// SIGUSR1 handled by counting it, without SA_RESTART, for the object's
// lifetime: a blocked write that it interrupts returns before the handler
// runs.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = [](int) { ++handled; };
    sigemptyset(&action.sa_mask);
    check(::sigaction(SIGUSR1, &action, &previous_) == 0, "sigaction");
  }
  ~InterruptingSignal() { ::sigaction(SIGUSR1, &previous_, nullptr); }
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;

 private:
  struct sigaction previous_ {};
};

// Whether the thread is in the writev system call, which for a full pipe
// means blocked there.
bool inWritev(pid_t thread) {
  std::ifstream syscall("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  return syscall >> number && number == SYS_writev;
}

TEST(PrintLine, ALineInterruptedBySignalsIsWrittenWhole) {
  if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "the kernel does not tell a thread's system call";
  const InterruptingSignal signal;
  PipeOnStdout pipe;
  pipe.fill();
  std::string line(3 * static_cast<std::size_t>(pipe.capacity()), '\0');
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);
  const pid_t writer = static_cast<pid_t>(::syscall(SYS_gettid));
  std::atomic<bool> returned{false};
  std::string got;
  bool interrupted[2] = {false, false};
  std::thread reader([&] {
    const auto waitFor = [&](auto condition) {
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (!returned && !condition() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
      }
      return condition();
    };
    // The pipe is full before the write: interrupted, it has taken nothing.
    // Then, once the pipe is emptied, the write fills it with the line's
    // first part: interrupted, it has taken that part.
    for (bool& done : interrupted) {
      const int before = handled;
      done = waitFor([&] { return pipe.waiting() == pipe.capacity() && inWritev(writer); }) &&
             ::syscall(SYS_tgkill, ::getpid(), writer, SIGUSR1) == 0 && waitFor([&] { return handled > before; });
      got += pipe.read(static_cast<std::size_t>(pipe.capacity()));
    }
    got += pipe.read(line.size());
  });
  printLine(line);
  returned = true;
  pipe.closeWriting();
  reader.join();
  EXPECT_TRUE(interrupted[0] && interrupted[1]) << "the write was not interrupted twice";
  EXPECT_TRUE(got == std::string(static_cast<std::size_t>(pipe.capacity()), '.') + line + "\n")
      << got.size() << " bytes read, not the filling and the line";
}

}  // namespace
}  // namespace trelvanic
