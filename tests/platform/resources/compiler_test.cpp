// melvres, the resource compiler: every malformed source fails with its file
// and line, and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"

namespace {

namespace fs = std::filesystem;

// code is the exit status and err is the captured standard error. wrote only tells whether the
// image file exists after the run.
struct Compiled {
  int code;
  std::string err;
  bool wrote;
};

// Compiles one source file written into the test's root.
Compiled compile(const std::string &source) {
  // Every call overwrites the same src/res.mrc and outputs in the test's root. A bitmap named in
  // the source is found beside it in src/.
  melv::test::write_file("src/res.mrc", source);
  const fs::path root = melv::test::root();
  const std::string image = (root / "out.bin").string();
  const melv::test::Finished run = melv::test::run_program(
      MELV_MELVRES, {"--language", "0x0411", "--image", image, "--source", (root / "out.c").string(),
                     (root / "src/res.mrc").string()});
  return {run.code(), run.err, fs::exists(image)};
}

// The header builds a 4 x 2 picture. Only the header-size field varies; 40 bytes of info header
// are always written. With 8 bits the table holds 256 entries, so the bits start at 14 + 40 + 1024
// = 1078 and the file is 1094 bytes. Sixteen 0x01 bytes follow as pixel data.
std::string bmp_header(int bits, int compression, int header_size = 40) {
  std::string b = "BM";
  // The lambdas write least significant byte first, as .bmp fields are stored, whatever the host's
  // order.
  auto put32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto put16 = [&b](uint32_t v) {
    for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
  };
  const uint32_t colours = bits <= 8 ? (1u << bits) : 0;
  const uint32_t offset = 14 + 40 + colours * 4;
  put32(offset + 16);
  put32(0);
  put32(offset);
  put32(static_cast<uint32_t>(header_size));
  put32(4);
  put32(2);
  put16(1);
  put16(static_cast<uint32_t>(bits));
  put32(static_cast<uint32_t>(compression));
  put32(0);
  put32(0);
  put32(0);
  put32(0);
  put32(0);
  b.append(colours * 4, '\0');
  b.append(16, '\x01');
  return b;
}

// Each case is a separate run. A failing source must exit 1, or 3 when a named file cannot be
// read, and must leave no image behind.
TEST(ResourceCompiler, MalformedSourcesFailWithFileAndLine) {
  melv::test::write_file("src/sixteen.bmp", bmp_header(16, 0));
  melv::test::write_file("src/rle4four.bmp", bmp_header(4, 2));
  melv::test::write_file("src/core.bmp", bmp_header(8, 0, 12));
  melv::test::write_file("src/rle4.bmp", bmp_header(8, 2));
  melv::test::write_file("src/badrle.bmp", bmp_header(8, 1));  // a fifth pixel in a 4-pixel row
  struct Case {
    const char *what;
    std::string source;
    std::string expected;  // in the message, after "res.mrc:"
    int code = 1;          // 3: a file named by the source cannot be read
  } cases[] = {
      {"a bad escape", "string 1 \"ok\"\nstring 2 \"bad \\q escape\"\n", "2: unknown escape \\q"},
      {"a short \\u escape", "string 1 \"\\u30\"\n", "1: \\u needs four hexadecimal digits"},
      {"an unclosed text", "string 1 \"open\n", "1: text has no closing quote"},
      {"a duplicate id", "string 7 \"a\"\n# same id\nstring 7 \"b\"\n", "3: duplicate string id 7 (first at"},
      {"a bitmap of 16 bits per pixel", "bitmap B \"sixteen.bmp\"\n", "1: bitmap refused: 16 bits per pixel"},
      {"a 4-bit bitmap in BI_RLE4 form", "bitmap B \"rle4four.bmp\"\n", "1: bitmap refused: 4-bit bitmaps must be BI_RGB"},
      {"a bitmap with a core header", "bitmap B \"core.bmp\"\n", "1: bitmap refused: its header is 12 bytes, not 40"},
      {"a bitmap in BI_RLE4 form", "bitmap B \"rle4.bmp\"\n", "1: bitmap refused: 8-bit bitmaps must be BI_RGB or BI_RLE8"},
      {"malformed RLE8 data", "bitmap B \"badrle.bmp\"\n", "1: bitmap refused: malformed BI_RLE8 data"},
      {"a missing bitmap", "\n\nbitmap B \"none.bmp\"\n", "3: cannot read '", 3},
      {"a folder as bitmap", "bitmap B \".\"\n", "1: cannot read '", 3},
      {"an unknown statement", "strings 1 \"a\"\n", "1: unknown statement 'strings'"},
      {"a string id too large", "string 65536 \"a\"\n", "1: string id '65536' is not a number up to 65535"},
      {"a bad version", "fileversion 1.0.16\n", "1: version '1.0.16' is not four numbers up to 65535"},
      {"a version twice", "fileversion 1.0.16.0\nfileversion 1.0.16.1\n", "2: fileversion given twice"},
      {"invalid UTF-8", "string 1 \"\xC3\x28\"\n", "1: text is not valid UTF-8"},
  };
  for (const Case &c : cases) {
    const Compiled got = compile(c.source);
    EXPECT_EQ(got.code, c.code) << c.what << "\n" << got.err;
    // The message must name the source by its full path, then the line number and text.
    const std::string source = "melvres: " + (melv::test::root() / "src/res.mrc:").string();
    EXPECT_NE(got.err.find(source + c.expected), std::string::npos) << c.what << "\n" << got.err;
    EXPECT_FALSE(got.wrote) << c.what;
  }
}

TEST(ResourceCompiler, ReportsEveryProblemAndAcceptsAGoodSource) {
  const Compiled bad = compile("string 1 \"\\z\"\nstring 2 \"a\"\nstring 2 \"b\"\nbogus\n");
  EXPECT_EQ(bad.code, 1);
  for (const char *line : {"res.mrc:1:", "res.mrc:3:", "res.mrc:4:"})
    EXPECT_NE(bad.err.find(line), std::string::npos) << line << "\n" << bad.err;

  melv::test::write_file("src/dup.bmp", bmp_header(8, 0));
  const Compiled dup = compile("bitmap Pic \"dup.bmp\"\nbitmap PIC \"dup.bmp\"\n");
  EXPECT_NE(dup.err.find("res.mrc:2: duplicate resource name 'PIC'"), std::string::npos) << dup.err;

  // The same name Pic is accepted once per language. Comments, a trailing comment and a \t escape
  // all pass.
  const Compiled good = compile(
      "# fine\nlanguage 0x0409\nstring 1 \"a\\tb\" # trailing comment\nbitmap Pic \"dup.bmp\"\n"
      "language 0x0411\nbitmap Pic \"dup.bmp\"\nfileversion 1.2.3.4\n");
  EXPECT_EQ(good.code, 0) << good.err;
  EXPECT_TRUE(good.wrote);
}

// A source or output that cannot be used is named with the system's reason;
// a source's own bytes reach the terminal only escaped.
TEST(ResourceCompiler, NamesWhatItCannotReadOrWrite) {
  const fs::path root = melv::test::root();
  melv::test::write_file("src/ok.mrc", "string 1 \"a\"\n");
  const std::string ok = (root / "src/ok.mrc").string();
  const std::string image = (root / "out.bin").string(), source = (root / "out.c").string();
  struct Case {
    const char *what;
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  // The system's reason appears after "cannot read:" or "cannot write:". Exit 3 is for files and
  // exit 2 for a bad option. Both the short -l and the --language= forms are accepted.
  const Case cases[] = {
      {"a folder as source", {"-l", "0x411", "--image", image, "--source", source, (root / "src").string()}, 3,
       "melvres: " + (root / "src").string() + ": cannot read: Is a directory\n"},
      {"a missing source", {"-l", "0x411", "--image", image, "--source", source, (root / "none.mrc").string()}, 3,
       "melvres: " + (root / "none.mrc").string() + ": cannot read: No such file or directory\n"},
      {"an image in a missing folder",
       {"--language=0x411", "--image", (root / "no/out.bin").string(), "--source", source, ok},
       3, "melvres: " + (root / "no/out.bin").string() + ": cannot write: No such file or directory\n"},
      {"a source file in a folder's place", {"--language", "0x411", "--image", image, "--source", root.string(), ok}, 3,
       "melvres: " + root.string() + ": cannot write: Is a directory\n"},
      {"a bad language", {"--language", "0x10000", "--image", image, "--source", source, ok}, 2,
       "melvres: --language needs a number up to 0xFFFF\n"},
  };
  for (const Case &c : cases) {
    const melv::test::Finished run = melv::test::run_program(MELV_MELVRES, c.args);
    EXPECT_EQ(run.code(), c.code) << c.what << "\n" << run.err;
    // Only the start of standard error is checked, so later lines may follow.
    EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << c.what;
  }
  // The source opens with an escape byte. The message must show it as the four characters \x1b,
  // and the raw byte must never appear.
  melv::test::write_file("src/escape.mrc", "\x1b[2Jstring 1 \"a\"\n");
  const melv::test::Finished escaped = melv::test::run_program(
      MELV_MELVRES, {"-l", "1", "--image", image, "--source", source, (root / "src/escape.mrc").string()});
  EXPECT_EQ(escaped.code(), 1);
  EXPECT_NE(escaped.err.find("unknown statement '\\x1b[2Jstring'"), std::string::npos) << escaped.err;
  EXPECT_EQ(escaped.err.find('\x1b'), std::string::npos);
}

}  // namespace
