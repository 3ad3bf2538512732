// The stream read through a window of its file: what the decoder sees is
// the file's bytes whether they come mapped, from a pipe-like stream or from
// a file whose passed pages were let go, and files that cannot be read say
// why.
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>

#include "collect.hpp"
#include "fresh_root.hpp"
#include "input_window.hpp"
#include "notation.hpp"

namespace melv::test {
namespace {

// A job of 24 pages, each with 500 clip resets in two records blocks: some
// 50 KB, so that a window of 4 KB steps lets pages go many times, and a
// record split across two blocks.
std::string many_pages() {
  std::string notation = "F3 000000 u32:0 ";
  for (int page = 0; page < 24; ++page) {
    notation += "F4 000000 u32:0 F0 000000 u32:0 F5 000000 u32:1018 60 000000 u32:4760 u32:6814 u16:600 u16:600 ";
    for (int i = 0; i < 250; ++i) notation += "37 000000 ";
    notation += "37 00 F5 000000 u32:1006 0000 ";
    for (int i = 0; i < 250; ++i) notation += "37 000000 ";
    notation += "61 000000 F1 000000 u32:0 ";
  }
  const std::vector<std::uint8_t> bytes = bytes_of(notation);
  return std::string(bytes.begin(), bytes.end());
}

// What the decoder made of the stream, in a form to compare.
struct Decoded {
  dump::Summary summary;
  std::size_t records;
  std::string problems;
};

Decoded decode(dump::Bytes bytes, dump::InputWindow *window) {
  Collected got;
  dump::Options options;
  if (window) options.passed = [window](std::uint64_t offset) { window->release_before(offset); };
  const dump::Summary summary = dump::decode_stream(bytes, options, got);
  return {summary, got.records.size(), got.messages()};
}

TEST(InputWindow, ThePassedPagesGoAndTheDecodingStaysTheSame) {
  const std::string stream = many_pages();
  ASSERT_GT(stream.size(), 40000u);
  write_file("many.melv", stream);
  const Decoded in_memory =
      decode(dump::Bytes(reinterpret_cast<const std::uint8_t *>(stream.data()), stream.size()), nullptr);
  EXPECT_EQ(in_memory.summary.exit_code(), 0) << in_memory.problems;
  EXPECT_EQ(in_memory.summary.pages, 24);
  EXPECT_EQ(in_memory.records, 24u * 503);

  dump::InputWindow window(4096);
  int error = 0;
  ASSERT_TRUE(window.open_file((root() / "many.melv").string(), error)) << error;
  ASSERT_EQ(std::string(reinterpret_cast<const char *>(window.bytes().data()), window.bytes().size()), stream);
  const Decoded windowed = decode(window.bytes(), &window);
  EXPECT_EQ(windowed.summary.exit_code(), 0) << windowed.problems;
  EXPECT_EQ(windowed.summary.pages, in_memory.summary.pages);
  EXPECT_EQ(windowed.summary.blocks, in_memory.summary.blocks);
  EXPECT_EQ(windowed.records, in_memory.records);
  // Pages went, whole ones, and never the last half step.
  EXPECT_GT(window.released(), stream.size() / 2);
  EXPECT_LE(window.released(), stream.size() - 2048);
  EXPECT_EQ(window.released() % 4096, 0u);
  // Let go, the bytes still read as the file's.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(window.bytes().data()), window.bytes().size()), stream);
}

TEST(InputWindow, StreamsAndFilesThatCannotBeRead) {
  const std::string stream = many_pages();
  std::istringstream in(stream);
  dump::InputWindow copied;
  int error = 0;
  ASSERT_TRUE(copied.open_stream(in, error)) << error;
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(copied.bytes().data()), copied.bytes().size()), stream);

  std::istringstream nothing("");
  dump::InputWindow empty;
  ASSERT_TRUE(empty.open_stream(nothing, error));
  EXPECT_TRUE(empty.bytes().empty());

  struct Case {
    std::string path;
    int error;
  };
  const Case cases[] = {{(root() / "missing.melv").string(), ENOENT}, {root().string(), EISDIR}};
  for (const Case &c : cases) {
    dump::InputWindow window;
    error = 0;
    EXPECT_FALSE(window.open_file(c.path, error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(window.bytes().empty());
  }
}

}  // namespace
}  // namespace melv::test
