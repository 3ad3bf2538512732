// melvshot as a reviewer runs it: a property-sheet page drawn from its id
// alone, --sheet making its folder, and every failure naming the system's
// reason and the resource id.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"

namespace {
namespace melvshot_test {

namespace fs = std::filesystem;
using melv::test::Finished;
using melv::test::root;
using melv::test::run_program;

bool IsPng(const fs::path &path) { return melv::test::read_file(path.string()).rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

// A child template (a property-sheet page) cannot stand alone as a window:
// it is drawn in a sheet of its own, as the one-dialog form's output.
TEST(Melvshot, APageIsDrawnFromItsIdAlone) {
  const fs::path out = root() / "page.png";
  const Finished run = run_program(MELV_TOOL_MELVSHOT, {MELV_WINDOW_DIALOGS, "300", out.string()});
  ASSERT_EQ(run.code(), 0) << run.err;
  EXPECT_TRUE(IsPng(out));
}

TEST(Melvshot, TheSheetsFolderIsMade) {
  const fs::path folder = root() / "new" / "deeper";
  const Finished run =
      run_program(MELV_TOOL_MELVSHOT, {"--sheet", MELV_WINDOW_DIALOGS, folder.string(), "300", "301"});
  ASSERT_EQ(run.code(), 0) << run.err;
  EXPECT_TRUE(IsPng(folder / "300.png"));
  EXPECT_TRUE(IsPng(folder / "301.png"));
}

// Its help tells what every other tool's tells: each option and the exit
// codes.
TEST(Melvshot, TheHelpGivesTheOptionsAndExitCodes) {
  const Finished help = run_program(MELV_TOOL_MELVSHOT, {"--help"});
  ASSERT_EQ(help.code(), 0) << help.err;
  for (const char *shown : {"\n      --sheet ", "\n      --title TEXT ", "\n  -h, --help ", "\n      --version ",
                            "\nExit: 0 done, 1 ", "2 usage error, 3 "})
    EXPECT_NE(help.out.find(shown), std::string::npos) << shown << " in\n" << help.out;
}

TEST(Melvshot, FailuresSayWhy) {
  struct Case {
    const char *what;
    std::vector<std::string> arguments;
    int exit;
    std::string said;
  };
  const std::string png = (root() / "x.png").string();
  const std::string missing = (root() / "missing.so").string();
  const Case cases[] = {
      {"a host library that is not there", {missing, "100", png}, 3,
       "melvshot: " + missing + ": cannot load the library: " + missing +
           ": cannot open shared object file: No such file or directory\n"},
      {"a platform library that is not there", {"C:\\no\\such.dll", "100", png}, 3,
       "melvshot: C:\\no\\such.dll: cannot load the library: error 126: The specified module could not be found.\n"},
      {"no such dialog", {MELV_WINDOW_DIALOGS, "999", png}, 1,
       std::string("melvshot: ") + MELV_WINDOW_DIALOGS +
           ": dialog 999: no such dialog (error 1814: The specified resource name cannot be found in the image "
           "file.)\n"},
      {"no such page of a sheet", {"--sheet", MELV_WINDOW_DIALOGS, (root() / "s").string(), "300", "998"}, 1,
       std::string("melvshot: ") + MELV_WINDOW_DIALOGS +
           ": dialog 998: no such dialog (error 1814: The specified resource name cannot be found in the image "
           "file.)\n"},
  };
  for (const Case &c : cases) {
    const Finished run = run_program(MELV_TOOL_MELVSHOT, c.arguments);
    EXPECT_EQ(run.code(), c.exit) << c.what;
    EXPECT_EQ(run.err, c.said) << c.what;
  }
}

}  // namespace melvshot_test
}  // namespace
