// The stream read through a window of its file: what the decoder sees is
// the file's bytes whether they come mapped, from a pipe-like stream or from
// a file whose passed pages were let go, and files that cannot be read say
// why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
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

// The decode of `bytes` written to a file and read through read() with a
// window of `window` bytes (the in-memory decode when 0).
std::string transcript(const std::vector<std::uint8_t> &bytes, std::size_t window,
                       const std::vector<dump::RawRange> &raw = {}) {
  Transcript got;
  dump::Options options;
  options.raw = raw;
  if (window == 0) {
    dump::decode_stream(bytes, options, got);
    return got.text;
  }
  write_file("read.melv", std::string(bytes.begin(), bytes.end()));
  dump::InputWindow file(dump::InputWindow::kDefaultReleaseStep, window);
  int error = 0;
  if (!file.open_file((root() / "read.melv").string(), error)) return "cannot open: " + std::to_string(error);
  options.read = [&file](std::uint64_t offset, std::size_t length) { return file.read(offset, length); };
  dump::decode_stream(file.bytes(), options, got);
  return got.text;
}

// What the window holds is what the file holds: whatever the window's size,
// read() hands out the bytes of the file, and the decoder reading through
// it finds every block, record, byte and fault it finds in memory.
TEST(InputWindow, ReadingThroughTheWindowDecodesAsInMemory) {
  struct Stream {
    std::string what;
    std::vector<std::uint8_t> bytes;
    std::vector<dump::RawRange> raw;
  };
  std::vector<Stream> streams;
  for (const auto &entry : std::filesystem::directory_iterator(fixture_dir()))
    streams.push_back({entry.path().filename().string(), fixture(entry.path().filename().string().c_str()), {}});
  const std::vector<std::uint8_t> page = fixture("split_odd.melvhex");
  streams.push_back({"a page cut short", std::vector<std::uint8_t>(page.begin(), page.end() - 30), {}});
  // Damage between the records blocks, searched past the window's end.
  std::vector<std::uint8_t> damaged = page;
  damaged.insert(damaged.begin() + 79, 300, 0xAB);
  streams.push_back({"damage between records blocks", damaged, {}});
  streams.push_back({"declared raw data", fixture("raw_between_records.melvhex"), {{88, 12}}});
  const std::string many = many_pages();
  streams.push_back({"many pages", std::vector<std::uint8_t>(many.begin(), many.begin() + 6000), {}});

  for (const Stream &stream : streams) {
    SCOPED_TRACE(stream.what);
    const std::string in_memory = transcript(stream.bytes, 0, stream.raw);
    ASSERT_NE(in_memory, "");
    // Windows smaller than a block header, than a record, than the stream.
    for (const std::size_t window : {std::size_t{5}, std::size_t{8}, std::size_t{13}, std::size_t{100}, std::size_t{4096}})
      EXPECT_EQ(transcript(stream.bytes, window, stream.raw), in_memory) << "window of " << window;
  }

  const std::vector<std::uint8_t> &bytes = streams.back().bytes;
  write_file("read.melv", std::string(bytes.begin(), bytes.end()));
  dump::InputWindow file(dump::InputWindow::kDefaultReleaseStep, 64);
  int error = 0;
  ASSERT_TRUE(file.open_file((root() / "read.melv").string(), error)) << error;
  struct Read {
    std::uint64_t offset;
    std::size_t length;
  };
  // Inside the window, across its end, longer than it, backwards, at the end.
  const Read reads[] = {{0, 8}, {10, 50}, {60, 10}, {70, 64}, {100, 65}, {5, 3}, {5990, 20}, {6000, 4}, {7000, 1}};
  for (const Read &r : reads) {
    const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(r.offset, bytes.size()));
    const std::vector<std::uint8_t> expected(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(std::min(from + r.length, bytes.size())));
    const dump::Bytes got = file.read(r.offset, r.length);
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), expected) << r.offset << " + " << r.length;
  }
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
