// The stream read through a window of its file: what the decoder sees is
// the file's bytes whether they come from the file or from a pipe-like
// stream, a pipe's copy stops at its limit and leaves nothing behind, a
// file cut while it is read ends the stream as truncated, and files that
// cannot be read say why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "collect.hpp"
#include "fresh_root.hpp"
#include "input_window.hpp"
#include "pictures.hpp"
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
  if (window) options.read = [window](std::uint64_t offset, std::size_t length) { return window->read(offset, length); };
  const dump::Summary summary =
      window ? dump::decode_stream(window->size(), options, got) : dump::decode_stream(bytes, options, got);
  return {summary, got.records.size(), got.messages()};
}

std::string text_of(dump::Bytes bytes) { return std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size()); }

TEST(InputWindow, AManyPagedStreamDecodesThroughASmallWindowAsInMemory) {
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
  ASSERT_EQ(window.size(), stream.size());
  const Decoded windowed = decode({}, &window);
  EXPECT_EQ(windowed.summary.exit_code(), 0) << windowed.problems;
  EXPECT_EQ(windowed.summary.pages, in_memory.summary.pages);
  EXPECT_EQ(windowed.summary.blocks, in_memory.summary.blocks);
  EXPECT_EQ(windowed.records, in_memory.records);
  // Read whole afterwards, the bytes are the file's.
  EXPECT_EQ(text_of(window.read(0, stream.size())), stream);
  EXPECT_EQ(window.cut(), stream.size());
}

// The decode of `bytes` written to a file and read through read() with a
// window of `window` bytes (the in-memory decode when 0), image records
// split between blocks read through read_aside() when `aside`.
std::string transcript(const std::vector<std::uint8_t> &bytes, std::size_t window,
                       const std::vector<dump::RawRange> &raw = {}, bool aside = false) {
  Transcript got;
  dump::Options options;
  options.raw = raw;
  if (window == 0) {
    dump::decode_stream(bytes, options, got);
    return got.text;
  }
  write_file("read.melv", std::string(bytes.begin(), bytes.end()));
  dump::InputWindow file(window);
  int error = 0;
  if (!file.open_file((root() / "read.melv").string(), error)) return "cannot open: " + std::to_string(error);
  options.read = [&file](std::uint64_t offset, std::size_t length) { return file.read(offset, length); };
  if (aside)
    options.read_aside = [&file](std::uint64_t offset, std::size_t length) { return file.read_aside(offset, length); };
  dump::decode_stream(file.size(), options, got);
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
      for (const bool aside : {false, true})
        EXPECT_EQ(transcript(stream.bytes, window, stream.raw, aside), in_memory) << "window of " << window << (aside ? ", aside" : "");
  }

  const std::vector<std::uint8_t> &bytes = streams.back().bytes;
  write_file("read.melv", std::string(bytes.begin(), bytes.end()));
  dump::InputWindow file(64);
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
  EXPECT_EQ(text_of(copied.read(0, stream.size())), stream);

  std::istringstream nothing("");
  dump::InputWindow empty;
  ASSERT_TRUE(empty.open_stream(nothing, error));
  EXPECT_EQ(empty.size(), 0u);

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
    EXPECT_EQ(window.size(), 0u);
  }
}

// Sets $TMPDIR for the life of a test, the way melvdump finds it.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::filesystem::path &folder) : folder_(folder) {
    std::filesystem::create_directories(folder);
    if (const char *was = std::getenv("TMPDIR")) was_ = was;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (was_.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", was_.c_str(), 1);
  }
  bool empty() const { return std::filesystem::is_empty(folder_); }

 private:
  std::filesystem::path folder_;
  std::string was_;
};

// A pipe, a device or the standard input is copied up to the limit and no
// further: past it the copy is refused, and none of it stays behind.
TEST(InputWindow, ACopyStopsAtItsLimitAndLeavesNothing) {
  constexpr std::uint64_t kLimit = 5000;
  const TemporaryFolder temporary(root() / "tmp");
  ASSERT_EQ(::mkfifo((root() / "fifo").c_str(), 0600), 0);
  struct Case {
    const char *what;
    std::string path;  // "-" for the standard input
    std::string written;
    int error;  // 0: copied whole
  };
  const Case cases[] = {
      {"the standard input at the limit", "-", std::string(kLimit, 'a'), 0},
      {"the standard input past the limit", "-", std::string(kLimit + 1, 'b'), EFBIG},
      {"a FIFO past the limit", (root() / "fifo").string(), std::string(3 * kLimit, 'c'), EFBIG},
      {"an endless device", "/dev/zero", "", EFBIG},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    dump::InputWindow window(dump::InputWindow::kReadWindow, kLimit);
    int error = 0;
    bool opened = false;
    if (c.path == "-") {
      std::istringstream in(c.written);
      opened = window.open_stream(in, error);
    } else if (c.path == "/dev/zero") {
      opened = window.open_file(c.path, error);
    } else {
      // The writer stops when the reader has gone.
      const pid_t writer = ::fork();
      if (writer == 0) {
        const int fd = ::open(c.path.c_str(), O_WRONLY);
        (void)!::write(fd, c.written.data(), c.written.size());
        ::_exit(0);
      }
      opened = window.open_file(c.path, error);
      int status = 0;
      ::waitpid(writer, &status, 0);
    }
    EXPECT_EQ(opened, c.error == 0);
    EXPECT_EQ(error, c.error);
    if (opened) {
      EXPECT_EQ(text_of(window.read(0, c.written.size())), c.written);
    }
    EXPECT_TRUE(temporary.empty()) << "a copy left in the temporary folder";
  }
}

// Cuts the file at a block to a length, once, while the decoder reads it;
// every find goes on to the pictures' writer too.
class CuttingSink : public dump::Sink {
 public:
  CuttingSink(std::string path, std::uint64_t at_block, std::uint64_t to, dump::Sink &next)
      : path_(std::move(path)), at_block_(at_block), to_(to), next_(next) {}
  void on_block(const dump::Block &b) override {
    if (b.offset == at_block_ && !done_) {
      done_ = true;
      EXPECT_EQ(::truncate(path_.c_str(), static_cast<off_t>(to_)), 0);
    }
    next_.on_block(b);
  }
  void on_record(const dump::Record &r) override { next_.on_record(r); }
  void on_raw(const dump::RawData &r) override { next_.on_raw(r); }
  void on_problem(const dump::Problem &p) override {
    problems.push_back(p);
    next_.on_problem(p);
  }
  std::vector<dump::Problem> problems;

 private:
  std::string path_;
  std::uint64_t at_block_, to_;
  bool done_ = false;
  dump::Sink &next_;
};

// A file another process cuts or shrinks while it is read ends the stream
// where the file now ends: the decoding says truncated, and never reads
// what is gone (a mapping of the file would end the process instead).
TEST(InputWindow, AFileCutWhileReadIsATruncatedStream) {
  // A page whose image record lies in a records block longer than the
  // window; then a second page.
  const std::string page = "F4 000000 u32:0 F0 000000 u32:0 F5 000000 u32:16 60 000000 u32:4760 u32:6814 u16:600 u16:600 "
                           "F5 000000 u32:10056 20 00 32 00 u32:10056 i32:10 i32:10 i32:110 i32:110 u32:0 u32:0 "
                           "u32:100 u32:100 i32:10 i32:10 i32:100 i32:100 fill:10000:80 "
                           "F5 000000 u32:4 61 000000 F1 000000 u32:0 ";
  const std::vector<std::uint8_t> stream = bytes_of("F3 000000 u32:0 " + page + page);
  constexpr std::uint64_t kFirstRecords = 24, kImageBlock = 48;
  const std::uint64_t second_page = 8 + (stream.size() - 8) / 2;
  struct Case {
    const char *what;
    std::uint64_t at_block;  // the block the file is cut at
    std::uint64_t to;        // its length then
  };
  const Case cases[] = {
      {"to nothing, at the first page", 8, 0},
      {"inside a long records block, before it is read", kFirstRecords, kImageBlock + 8 + 5000},
      {"inside a block header, on the second page", kImageBlock, second_page + 3},
      {"at a page's end", kImageBlock, second_page},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LT(c.to, stream.size());
    write_file("cut.melv", std::string(stream.begin(), stream.end()));
    const std::string path = (root() / "cut.melv").string();
    dump::InputWindow window(256);
    int error = 0;
    ASSERT_TRUE(window.open_file(path, error)) << error;
    dump::Options options;
    options.read = [&window](std::uint64_t offset, std::size_t length) { return window.read(offset, length); };
    dump::PictureWriter pictures("", 150);
    CuttingSink cutting(path, c.at_block, c.to, pictures);
    const dump::Summary summary = dump::decode_stream(window.size(), options, cutting);
    std::vector<dump::PagePicture> drawn;
    std::string why;
    pictures.finish(drawn, why);
    EXPECT_EQ(summary.exit_code(), dump::kExitTruncated);
    std::string messages;
    for (const dump::Problem &p : cutting.problems) messages += p.message + "\n";
    EXPECT_NE(messages.find("the file was cut while it was read: the stream ends at offset "), std::string::npos)
        << messages;
    EXPECT_NE(messages.find(", not " + std::to_string(stream.size())), std::string::npos) << messages;
    EXPECT_EQ(window.cut(), c.to);
  }
}

}  // namespace
}  // namespace melv::test
