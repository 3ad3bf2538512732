// melvprint's own set-up folder in a state root is made from the build
// alone: an add from it judges each file against the build, refuses a
// damaged one naming it with the repair that sets the folder aside, and
// makes the folder anew once it is gone; the printer then gets the build's
// driver whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "own_setup_folder.hpp"

namespace {
namespace own_setup_folder_test {

namespace fs = std::filesystem;

melv::test::Finished melvspool(std::vector<std::string> args) {
  return melv::test::run_program(MELV_SPOOL_TOOL, std::move(args));
}

std::string random_bytes(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char &byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// The file a damage replaces (a link to the build's, or driver.ini) and
// what it then holds, made from what it held.
struct Damage {
  const char *file;
  std::function<std::string(const std::string &)> bytes;
};

std::string cut_in_half(const std::string &bytes) { return bytes.substr(0, bytes.size() / 2); }

TEST(OwnSetUpFolder, ADamagedFileIsNamedAndTheFolderSetAsideIsMadeAnew) {
  const fs::path dir = melv::test::root() / "melvprint-driver";
  const std::string folder = dir.string();
  const melv::spool::BuildFiles build = melv::spool::find_build_files();
  const Damage damages[] = {
      {"melvgr.dll", [](const std::string &held) { return random_bytes(held.size()); }},
      {"melvui.dll", [](const std::string &held) { return random_bytes(held.size()); }},
      {"kestro.mdd", cut_in_half},
      {"melvdata.ini", cut_in_half},
      {"standard.nsd", cut_in_half},
      {"driver.ini", cut_in_half},
  };
  for (const Damage &damage : damages) {
    SCOPED_TRACE(damage.file);
    std::string why;
    ASSERT_EQ(melv::spool::make_own_setup_folder(folder, build, why), 0) << why;
    // The link is replaced, never written through: it leads into the build.
    const fs::path file = dir / damage.file;
    const std::string held = melv::test::read_file(file);
    fs::remove(file);
    melv::test::write_file(fs::relative(file, melv::test::root()), damage.bytes(held));

    const auto refused = melvspool({"add", "Own", "--driver-dir", folder});
    EXPECT_EQ(refused.code(), 3) << refused.err;
    EXPECT_TRUE(refused.err.starts_with("melvspool: " + file.string() + ": ")) << refused.err;
    EXPECT_TRUE(refused.err.ends_with("(mv " + folder + " " + folder + ".damaged)\n")) << refused.err;
    EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << refused.err;

    fs::rename(dir, folder + ".damaged");
    const auto added = melvspool({"add", "Own", "--driver-dir", folder});
    ASSERT_EQ(added.code(), 0) << added.err;
    EXPECT_EQ(added.err, "melvspool: note: " + folder + ": melvprint's set-up folder made anew from the build\n");
    // The driver's set-up writes into its installed ini files.
    const std::string name = std::string(damage.file).ends_with(".ini") ? "melvgr.dll" : damage.file;
    const fs::path installed =
        melv::test::host_path(u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\" + melv::test::wide(name));
    EXPECT_EQ(melv::test::read_file(installed), melv::test::read_file(dir / name));
    EXPECT_EQ(melv::test::read_file(dir / damage.file), held);
    ASSERT_EQ(melvspool({"remove", "Own"}).code(), 0);
    fs::remove_all(folder + ".damaged");
  }
}

}  // namespace own_setup_folder_test
}  // namespace
