// melvshot writes the picture of a dialog and says by its exit code why it
// could not.
#include <filesystem>

#include "child_process.hpp"
#include "window_fixture.hpp"

namespace {

using melv::test::WindowTest;
using MelvshotTest = WindowTest;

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
    fs::remove(out);
    const melv::test::Finished run = melv::test::run_program(MELV_MELVSHOT, c.args);
    EXPECT_EQ(run.code(), c.code) << c.args.front() << " " << run.err;
    EXPECT_EQ(fs::exists(out), c.writes) << c.args.front();
  }
}

}  // namespace
