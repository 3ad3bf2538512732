// The stream melvdump reads, seen through a mapping of the file rather than
// a copy of it: the decoder walks the bytes once from the front, and the
// pages it has passed are handed back to the system as it goes, so a stream
// of any size is decoded in a few mebibytes of memory. The standard input
// is first copied into an unlinked temporary file (in $TMPDIR, else /tmp)
// when it is not a regular file that can be mapped itself.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "bytes.hpp"

namespace melv::dump {

class InputWindow {
 public:
  // `release_step`: at least this many bytes leave memory at a time.
  explicit InputWindow(std::uint64_t release_step = kDefaultReleaseStep) : release_step_(release_step) {}
  ~InputWindow();
  InputWindow(const InputWindow &) = delete;
  InputWindow &operator=(const InputWindow &) = delete;

  // Maps the file at `path`; false with the system's error number in
  // `error` (EISDIR for a folder).
  bool open_file(const std::string &path, int &error);
  // Copies `in` into a temporary file and maps that; false with `error`.
  bool open_stream(std::istream &in, int &error);

  // The whole stream (empty for an empty file).
  Bytes bytes() const { return Bytes(static_cast<const std::uint8_t *>(base_), size_); }

  // The decoder reads nothing before `offset` any more: pages before it,
  // less a margin, may leave memory. They would be read from the file again
  // if touched, so this never changes what the bytes say.
  void release_before(std::uint64_t offset);

  // Bytes released so far (for tests).
  std::uint64_t released() const { return released_; }

  static constexpr std::uint64_t kDefaultReleaseStep = std::uint64_t{8} << 20;

 private:
  bool map(int fd, int &error);

  void *base_ = nullptr;
  std::size_t size_ = 0;
  std::uint64_t release_step_;
  std::uint64_t released_ = 0;
};

}  // namespace melv::dump
