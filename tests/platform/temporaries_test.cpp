// Temporaries of the layer's whole-file writes (ini files, registry hives,
// printer stores): names no later process collides with, leftovers of dead
// writers removed by the next write in their folder, a live writer's kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "child_process.hpp"
#include "file_helpers.hpp"
#include "fresh_root.hpp"
#include "plat/files.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "spooler_helpers.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char16_t *kIni = u"C:\\_melv\\a.ini";

// Temporaries as the layer named them before: "~|<process id>-<counter>.tmp",
// the names this process would have given its own first writes.
void plant_leftovers(const fs::path &folder, int count) {
  fs::create_directories(folder);
  for (int n = 0; n < count; ++n)
    std::ofstream(folder / ("~|" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp")) << "left";
}

int temporaries_in(const fs::path &folder) {
  int n = 0;
  for (const auto &entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind("~|", 0) == 0) ++n;
  return n;
}

std::u16string numbered(const char16_t *prefix, int i) { return prefix + melv::test::wide(std::to_string(i)); }

class Temporaries : public ::testing::Test {
 protected:
  void SetUp() override {
    melv::test::write_platform_ini("[identity]\nadministrator = 1\n");
    ASSERT_TRUE(melv::test::add_test_printer({}));
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Kestro A", &printer_, &all));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_melv", nullptr));
  }
  void TearDown() override { ClosePrinter(printer_); }

  HANDLE printer_ = nullptr;
};

TEST_F(Temporaries, LeftoversNamedAsThisProcessWouldNameItsOwnStopNoWriteAndGoAtTheNext) {
  const struct {
    const char *store;
    fs::path folder;
    std::function<bool(int)> write;
  } cases[] = {
      {"ini file", melv::test::root() / "drives/c/_melv",
       [](int i) { return WritePrivateProfileStringW(u"S", numbered(u"k", i).c_str(), u"v", kIni) != FALSE; }},
      {"printer data", melv::test::root() / "spooler/printers",
       [this](int i) {
         const DWORD value = static_cast<DWORD>(i);
         return SetPrinterDataW(printer_, numbered(u"v", i).c_str(), REG_DWORD, reinterpret_cast<const BYTE *>(&value),
                                sizeof value) == ERROR_SUCCESS;
       }},
      {"registry", melv::test::root() / "registry",
       [](int i) {
         const DWORD value = static_cast<DWORD>(i);
         return RegSetValueExW(HKEY_LOCAL_MACHINE, numbered(u"v", i).c_str(), 0, REG_DWORD,
                               reinterpret_cast<const BYTE *>(&value), sizeof value) == ERROR_SUCCESS;
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.store);
    plant_leftovers(c.folder, 500);
    ASSERT_TRUE(c.write(0));
    EXPECT_EQ(temporaries_in(c.folder), 0);
    for (int i = 1; i < 20; ++i) EXPECT_TRUE(c.write(i)) << i;
  }
  EXPECT_EQ(melv::test::ini_value(u"S", u"k19", kIni), u"v");
}

TEST_F(Temporaries, ALiveWritersTemporaryStaysAndItsRenameThenSucceeds) {
  const fs::path folder = melv::test::root() / "drives/c/_melv";
  melv::test::Child writer(MELV_PROFILE_CHILD, {"stop", "C:\\_melv\\a.ini", "S", "k", "live"});
  ASSERT_TRUE(writer.started());
  ASSERT_TRUE(writer.wait_stopped()) << writer.finish();
  EXPECT_EQ(temporaries_in(folder), 1);
  plant_leftovers(folder, 3);
  // Another file of the folder: the dead writers' temporaries go, the live one's stays.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"other", u"C:\\_melv\\b.ini"));
  EXPECT_EQ(temporaries_in(folder), 1);
  writer.resume();
  EXPECT_EQ(writer.finish(), 0);
  EXPECT_EQ(melv::test::ini_value(u"S", u"k", kIni), u"live");
  EXPECT_EQ(temporaries_in(folder), 0);
}

// A dead writer's temporary also goes when its folder is removed; a live
// writer's keeps the folder.
TEST_F(Temporaries, RemovingAFolderTakesOnlyDeadWritersTemporaries) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_melv\\sub", nullptr));
  const fs::path folder = melv::test::root() / "drives/c/_melv/sub";
  plant_leftovers(folder, 2);
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\_melv\\sub"));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_melv\\sub", nullptr));
  melv::test::Child writer(MELV_PROFILE_CHILD, {"stop", "C:\\_melv\\sub\\a.ini", "S", "k", "live"});
  ASSERT_TRUE(writer.wait_stopped()) << writer.finish();
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\_melv\\sub"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  writer.resume();
  EXPECT_EQ(writer.finish(), 0);
  EXPECT_EQ(melv::test::ini_value(u"S", u"k", u"C:\\_melv\\sub\\a.ini"), u"live");
}

}  // namespace
