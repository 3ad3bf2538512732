// The stream melvdump reads, through a window of its file rather than a
// mapping or a copy of it: the decoder walks the bytes once from the front
// and asks for them a piece at a time, and each piece is read with one
// read call into one buffer kept for the whole stream, memory that stays
// in the processor's cache, so a stream of any size is decoded in a few
// mebibytes. Nothing of the file is mapped: a file that another process
// cuts or shrinks while it is read gives fewer bytes than it had, which the
// decoder reports as a stream that ends too early, where a mapping would
// end the process with a bus error. The standard input and a named file
// that is no regular file (a pipe, a device) are first copied into an
// unlinked temporary file (in $TMPDIR, else /tmp), at most kLargestCopy
// bytes: a longer one is refused and its copy goes.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>

#include "bytes.hpp"

namespace melv::dump {

class InputWindow {
 public:
  // `read_window`: the bytes read() holds at a time; `largest_copy`: the
  // most bytes copied from a pipe or device.
  explicit InputWindow(std::size_t read_window = kReadWindow, std::uint64_t largest_copy = kLargestCopy)
      : read_window_(read_window), largest_copy_(largest_copy) {}
  ~InputWindow();
  InputWindow(const InputWindow &) = delete;
  InputWindow &operator=(const InputWindow &) = delete;

  // Opens the file at `path` (a copy of it when it is no regular file);
  // false with the system's error number in `error` (EISDIR for a folder,
  // EFBIG for a copy past the limit).
  bool open_file(const std::string &path, int &error);
  // Copies `in` into a temporary file and opens that (std::cin through the
  // standard input's descriptor); false with `error`, the system's error
  // number for a failed read of the standard input.
  bool open_stream(std::istream &in, int &error);

  // The stream's size when it was opened.
  std::uint64_t size() const { return size_; }

  // The `length` bytes at `offset` (fewer at the end), valid until the next
  // call. Up to the read window's size they come from the window; longer
  // ones from a buffer of their own, as long as the longest asked for.
  // Fewer than asked before the end means the file was cut meanwhile:
  // cut() then tells where it ends now.
  Bytes read(std::uint64_t offset, std::size_t length) { return read(main_, offset, length); }
  // The same through a second window of its own: its bytes stay valid
  // across calls of read(), and read()'s across its calls.
  Bytes read_aside(std::uint64_t offset, std::size_t length) { return read(aside_, offset, length); }

  // Where the file ended when a read found it shorter than it was opened
  // with; its size while it was not cut.
  std::uint64_t cut() const { return cut_; }

  // The window of read(): within the processor's second-level cache, and
  // no smaller than the pieces the decoder asks for.
  static constexpr std::size_t kReadWindow = std::size_t{128} << 10;
  // A copy of a pipe or device passes no more than this through the
  // temporary folder; a longer stream is named as a file.
  static constexpr std::uint64_t kLargestCopy = std::uint64_t{1} << 30;

 private:
  bool use(int fd, int &error);
  // Copies what `read_chunk` gives (bytes read, 0 at the end, -1 with the
  // error number on failure) into a temporary file and opens that.
  bool copy(const std::function<long(char *, std::size_t, int &)> &read_chunk, int &error);
  // Reads `length` bytes at `offset` into `into`; the bytes read.
  std::size_t read_at(std::uint8_t *into, std::uint64_t offset, std::size_t length) const;

  struct Window {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t capacity = 0;
    std::uint64_t offset = 0;
    std::size_t size = 0;  // bytes of the file in it
    std::unique_ptr<std::uint8_t[]> long_bytes;  // reads longer than the window
    std::size_t long_capacity = 0;
  };
  Bytes read(Window &window, std::uint64_t offset, std::size_t length);

  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t cut_ = 0;
  Window main_, aside_;
  std::size_t read_window_;
  std::uint64_t largest_copy_;
};

}  // namespace melv::dump
