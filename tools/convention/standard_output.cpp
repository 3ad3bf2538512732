// Every tool's main(): what it writes to the standard output is made sure
// of before its exit code is chosen, so a full disk or a closed output is
// never taken for a job done.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <streambuf>
#include <utility>

#include "tool_convention.hpp"

namespace melv::tool {

namespace {

// std::cout's buffer while a tool runs: bytes go to descriptor 1 as
// write(2) takes them, and the first failure's error number is kept, which
// the C++ streams would forget. Once a write failed the output is cut
// already: what follows is dropped (the stream goes bad) rather than
// written after a gap. The tools print from one thread at a time.
class CheckedOutput final : public std::streambuf {
 public:
  // `by_line`: written at each line's end, as stdio writes to a terminal.
  explicit CheckedOutput(bool by_line) : by_line_(by_line) { setp(buffer_, buffer_ + sizeof buffer_); }

  // The first write's error number, 0 while all went out.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  std::streamsize xsputn(const char *bytes, std::streamsize count) override {
    if (error_ != 0) return 0;
    const std::streamsize put = std::streambuf::xsputn(bytes, count);
    if (by_line_ && put > 0 && std::memchr(bytes, '\n', static_cast<std::size_t>(put)) != nullptr && !drain())
      return 0;
    return put;
  }

  int sync() override { return drain() ? 0 : -1; }

 private:
  // Writes what the buffer holds; false once a write failed.
  bool drain() {
    const char *at = pbase();
    const char *const end = pptr();
    while (error_ == 0 && at < end) {
      const ssize_t put = ::write(STDOUT_FILENO, at, static_cast<std::size_t>(end - at));
      if (put > 0) {
        at += put;
      } else if (put < 0 && errno == EINTR) {
        continue;
      } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A descriptor its owner made non-blocking: wait until it takes more.
        pollfd ready{STDOUT_FILENO, POLLOUT, 0};
        if (::poll(&ready, 1, -1) < 0 && errno != EINTR) error_ = errno;
      } else {
        error_ = put < 0 ? errno : EIO;
      }
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return error_ == 0;
  }

  char buffer_[1 << 16];
  bool by_line_;
  int error_ = 0;
};

// Why what went to the standard output did not all reach it, 0 when it
// did: std::cout's buffer written, anything written through C's stdio
// flushed, and the descriptor closed, which surfaces a file system's late
// failure (written back only at the close).
int standard_output_error(CheckedOutput &checked) {
  checked.pubsync();
  int error = checked.error();
  errno = 0;
  if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && error == 0) error = errno != 0 ? errno : EIO;
  if (::close(STDOUT_FILENO) != 0 && errno != EINTR && error == 0) error = errno;
  // Nothing the program opens from here on (at its exit) takes number 1.
  open_standard_descriptors();
  return error;
}

const char *g_name = "";

// Room for the end of a run whose memory ran out: kept untouched from the
// start, so it costs no memory, and let go of by the first clean-up.
constexpr std::size_t kEndingRoomBytes = std::size_t{2} << 20;
void *g_ending_room = nullptr;

// The one line of memory that ran out, written without asking for any.
void say_memory_ran_out() {
  for (const char *part : {g_name, ": memory ran out\n"}) {
    const std::size_t length = std::strlen(part);
    for (std::size_t done = 0; done < length;) {
      const ssize_t put = ::write(STDERR_FILENO, part + done, length - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;
      done += static_cast<std::size_t>(put);
    }
  }
}

// A bad_alloc thrown where no catch is reached (through a frame no
// exception may leave): memory ran out all the same, said as such; any
// other exception ends the program as it would have.
std::terminate_handler g_terminate_before = nullptr;
[[noreturn]] void terminated() {
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::bad_alloc &) {
      say_memory_ran_out();
      ::_exit(kExitFileError);
    } catch (...) {
    }
  }
  if (g_terminate_before != nullptr) g_terminate_before();
  std::abort();
}

}  // namespace

void let_go_of_ending_room() { std::free(std::exchange(g_ending_room, nullptr)); }

int run_main(const char *name, int argc, char **argv, MainBody body) {
  open_standard_descriptors();
  g_ending_room = std::malloc(kEndingRoomBytes);
  static CheckedOutput checked(::isatty(STDOUT_FILENO) == 1);
  std::streambuf *const before = std::cout.rdbuf(&checked);
  g_name = name;
  g_terminate_before = std::set_terminate(terminated);
  int code = kExitFileError;
  try {
    code = body(argc, argv);
  } catch (const std::bad_alloc &) {
    // What the body made it has let go of on its way here, and removed what
    // it left unfinished.
    say_memory_ran_out();
  }
  let_go_of_ending_room();
  const int error = standard_output_error(checked);
  std::cout.rdbuf(before);
  if (error == 0) return code;
  // A standard error that cannot be written changes nothing of this.
  return output_error(Tool{name, ""}, std::cerr, "-", error);
}

}  // namespace melv::tool
