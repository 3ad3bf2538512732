// melvshot writes the picture of a dialog and says by its exit code why it
// could not.
#include <filesystem>
#include <fstream>

#include "child_process.hpp"
#include "window_fixture.hpp"

namespace {

using melv::test::WindowTest;
using MelvshotTest = WindowTest;

// Each case gives melvshot's arguments, its expected exit code, and whether dialog.png exists
// afterwards. The codes are: 0 for success, 1 for a template the module lacks (999), 2 for a
// missing output argument, and 3 when the module cannot be loaded or the output path cannot be
// written. Ids may be written in hex: 0x65 names template 101. --help exits 0 and writes nothing.
TEST_F(MelvshotTest, WritesThePictureOrSaysWhyNot) {
  namespace fs = std::filesystem;
  const fs::path out = melv::test::root() / "dialog.png";
  struct Case {
    std::vector<std::string> args;
    int code;
    bool writes;
  } cases[] = {
      {{MELV_WINDOW_DIALOGS, "100", out.string()}, 0, true},
      {{MELV_WINDOW_DIALOGS, "0x65", out.string()}, 0, true},
      {{MELV_WINDOW_DIALOGS, "999", out.string()}, 1, false},
      {{(melv::test::root() / "none.so").string(), "100", out.string()}, 3, false},
      {{MELV_WINDOW_DIALOGS, "100", (melv::test::root() / "no/such/folder/x.png").string()}, 3, false},
      {{MELV_WINDOW_DIALOGS, "100"}, 2, false},
      {{"--help"}, 0, false},
  };
  for (const Case &c : cases) {
    // The picture is removed before each run, so the exists check reflects that run alone.
    fs::remove(out);
    const melv::test::Finished run = melv::test::run_program(MELV_MELVSHOT, c.args);
    // The first argument and the captured standard error identify a failing case.
    EXPECT_EQ(run.code(), c.code) << c.args.front() << " " << run.err;
    EXPECT_EQ(fs::exists(out), c.writes) << c.args.front();
  }
}

}  // namespace

namespace {

// Reads the whole file as bytes. A missing file gives an empty string, which the size check after
// it then rejects.
std::string bytes_of(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(MelvshotTest, DrawsEveryPageOfASheetTheSameEveryRun) {
  namespace fs = std::filesystem;
  const fs::path first = melv::test::root() / "first", second = melv::test::root() / "second";
  fs::create_directories(first);
  fs::create_directories(second);
  // The same command runs into two separate folders, so the outputs of the two runs can be
  // compared byte for byte.
  for (const fs::path &folder : {first, second}) {
    // In --sheet form the arguments are the module, an output folder and the page ids. Each page
    // is written as its own <id>.png.
    const melv::test::Finished run = melv::test::run_program(
        MELV_MELVSHOT, {"--sheet", "--title", "Kestro A", MELV_WINDOW_DIALOGS, folder.string(), "300", "301", "302"});
    ASSERT_EQ(run.code(), 0) << run.err;
  }
  for (const char *page : {"300.png", "301.png", "302.png"}) {
    const std::string picture = bytes_of(first / page);
    ASSERT_GT(picture.size(), 100u) << page;
    // Bytes 1 to 3 of a PNG signature spell "PNG".
    EXPECT_EQ(picture.substr(1, 3), "PNG");
    EXPECT_EQ(picture, bytes_of(second / page)) << page << ": the same bytes on every run";
  }
  EXPECT_NE(bytes_of(first / "300.png"), bytes_of(first / "301.png")) << "each picture shows its own page";
  // The page 301 picture is kept in the pictures folder, replacing any earlier copy.
  fs::create_directories(MELV_PICTURES);
  fs::copy_file(first / "301.png", fs::path(MELV_PICTURES) / "sheet_page_301.png", fs::copy_options::overwrite_existing);

  // A sheet that names an absent page (399) gives 1. A sheet with no page ids gives 2. --title in
  // the single-dialog form is refused with 2. An output folder nested under an existing file gives
  // 3.
  const struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"--sheet", MELV_WINDOW_DIALOGS, first.string(), "300", "399"}, 1},
      {{"--sheet", MELV_WINDOW_DIALOGS, first.string()}, 2},
      {{"--title", "x", MELV_WINDOW_DIALOGS, "300", (first / "x.png").string()}, 2},
      // A missing folder is made; one inside a file cannot be.
      {{"--sheet", MELV_WINDOW_DIALOGS, (first / "300.png" / "none").string(), "300"}, 3},
  };
  for (const Case &c : cases) {
    const melv::test::Finished run = melv::test::run_program(MELV_MELVSHOT, c.args);
    EXPECT_EQ(run.code(), c.code) << c.args.back() << " " << run.err;
  }
}

}  // namespace
