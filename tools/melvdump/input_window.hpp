// The stream melvdump reads, seen through a mapping of the file rather than
// a copy of it: the decoder walks the bytes once from the front, and the
// pages it has passed are handed back to the system as it goes, so a stream
// of any size is decoded in a few mebibytes of memory. The decoder's own
// reads may instead go through read(), which copies the file a window at a
// time into one buffer kept for the whole stream: reading a page of the
// mapping first costs a trap per page, where one read call fills a window
// of many pages, into memory that stays in the processor's cache. The
// standard input and a named file that is no regular file (a pipe, a
// device) are first copied into an unlinked temporary file (in $TMPDIR,
// else /tmp).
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
  // `release_step`: at least this many bytes leave memory at a time;
  // `read_window`: the bytes read() holds at a time.
  explicit InputWindow(std::uint64_t release_step = kDefaultReleaseStep, std::size_t read_window = kReadWindow)
      : release_step_(release_step), read_window_(read_window) {}
  ~InputWindow();
  InputWindow(const InputWindow &) = delete;
  InputWindow &operator=(const InputWindow &) = delete;

  // Maps the file at `path` (a copy of it when it cannot be mapped); false
  // with the system's error number in `error` (EISDIR for a folder).
  bool open_file(const std::string &path, int &error);
  // Copies `in` into a temporary file and maps that; false with `error`.
  bool open_stream(std::istream &in, int &error);

  // The whole stream (empty for an empty file).
  Bytes bytes() const { return Bytes(static_cast<const std::uint8_t *>(base_), size_); }

  // The `length` bytes at `offset` (fewer at the end), the same bytes as
  // bytes() holds there, valid until the next call. Up to the read window's
  // size they come from the window; longer ones, and any the file no longer
  // gives, from the mapping. Once read() is used, nothing is mapped in ahead.
  Bytes read(std::uint64_t offset, std::size_t length);

  // The decoder reads nothing before `offset` any more: pages before it,
  // less a margin, may leave memory. They would be read from the file again
  // if touched, so this never changes what the bytes say.
  void release_before(std::uint64_t offset);

  // Bytes released so far (for tests).
  std::uint64_t released() const { return released_; }

  static constexpr std::uint64_t kDefaultReleaseStep = std::uint64_t{8} << 20;
  // The window of read(): within the processor's second-level cache, and
  // no smaller than the pieces the decoder asks for.
  static constexpr std::size_t kReadWindow = std::size_t{128} << 10;

 private:
  bool map(int fd, int &error);
  // Maps in the pages from `offset` some way ahead, when not done already.
  void populate_ahead(std::uint64_t offset);
  // Copies what `read_chunk` gives (bytes read, 0 at the end, -1 with the
  // error number on failure) into a temporary file and maps that.
  bool copy_and_map(const std::function<long(char *, std::size_t, int &)> &read_chunk, int &error);

  void *base_ = nullptr;
  std::size_t size_ = 0;
  int fd_ = -1;  // the mapped file, for read()
  std::unique_ptr<std::uint8_t[]> window_;
  std::size_t window_capacity_ = 0;
  std::uint64_t window_offset_ = 0;
  std::size_t window_size_ = 0;  // bytes of the file in window_
  bool reading_ = false;         // read() was used
  std::uint64_t release_step_;
  std::size_t read_window_;
  std::uint64_t released_ = 0;
  std::uint64_t populated_ = 0;  // pages before this are mapped in ahead
};

}  // namespace melv::dump
