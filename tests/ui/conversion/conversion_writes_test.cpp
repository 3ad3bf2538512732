// Calls that only read or convert a device mode leave the stored files
// alone once the printer is set up, whether the answer is the driver
// default, a conversion of the printer's own device mode or the document
// properties without a prompt: the layer replaces no file, and every file
// under the state root keeps its inode (a replaced file gets a new one).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "fixture/ui_driver_fixture.hpp"
#include "plat/errors.h"
#include "plat/spooler.h"
#include "plat/testing.h"

namespace {

using melv::test::Bytes;

struct StoredFile {
  ino_t inode = 0;  // a file put in place has a new one
  std::string bytes;
};

// Every regular file under the state root.
std::map<std::string, StoredFile> FilesUnderTheRoot() {
  std::map<std::string, StoredFile> files;
  std::error_code error;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(PlatTestRoot(), error)) {
    struct stat st {};
    if (!entry.is_regular_file(error) || ::stat(entry.path().c_str(), &st) != 0) continue;
    std::ostringstream bytes;
    // Only small files are kept whole, to tell an unchanged rewrite.
    if (st.st_size <= 65536) bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    files[entry.path().string()] = {st.st_ino, bytes.str()};
  }
  return files;
}

// The files replaced, created or removed between two snapshots whose
// names hold `part`.
std::string RewrittenFiles(const std::map<std::string, StoredFile> &before,
                           const std::map<std::string, StoredFile> &after, const std::string &part = "") {
  std::string changed;
  for (const auto &[path, file] : after) {
    if (path.find(part) == std::string::npos) continue;
    const auto found = before.find(path);
    if (found == before.end()) {
      changed += "\n  created " + path;
    } else if (found->second.inode != file.inode) {
      changed += (found->second.bytes == file.bytes ? "\n  replaced unchanged " : "\n  replaced changed ") + path;
    }
  }
  for (const auto &[path, file] : before)
    if (path.find(part) != std::string::npos && !after.count(path)) changed += "\n  removed " + path;
  return changed;
}

class ConversionWrites : public melv::test::UiDriverFixture {
 protected:
  void SetUp() override {
    UiDriverFixture::SetUp();
    convert_ = melv::test::UiExport<PFN_DrvConvertDevMode>(module_, "DrvConvertDevMode");
    ASSERT_NE(convert_, nullptr);
    // The first driver default sets the printer up; the spooler keeps its
    // answer as the printer's device mode.
    Bytes first = melv::test::empty_devmode_output();
    ASSERT_TRUE(convert(nullptr, &first, CDM_DRIVER_DEFAULT));
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW *>(first.data())};
    ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&info), 0));
  }
  BOOL convert(const Bytes *input, Bytes *output, DWORD mode) {
    LONG needed = static_cast<LONG>(output->size());
    return convert_(const_cast<LPWSTR>(melv::test::kUiPrinter),
                    input ? reinterpret_cast<PDEVMODEW>(const_cast<uint8_t *>(input->data())) : nullptr,
                    reinterpret_cast<PDEVMODEW>(output->data()), &needed, mode);
  }
  void driver_default() {
    Bytes out = melv::test::empty_devmode_output();
    EXPECT_TRUE(convert(nullptr, &out, CDM_DRIVER_DEFAULT));
  }
  PFN_DrvConvertDevMode convert_ = nullptr;
};

TEST_F(ConversionWrites, ReadsAndConversionsOfASetUpPrinterReplaceNoFile) {
  // Marked set up as a batch install marks it: the driver default is then
  // read from the stored settings.
  const uint32_t one = 1;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"BatchInstallDone"), REG_BINARY,
                            reinterpret_cast<const BYTE *>(&one), sizeof one),
            static_cast<DWORD>(ERROR_SUCCESS));
  const Bytes own = printer_devmode();
  const Bytes changed = melv::test::devmode_with_copies(own, 3, DMORIENT_LANDSCAPE);
  struct Call {
    const char *name;
    std::function<void()> run;
  } calls[] = {
      {"driver default", [&] { driver_default(); }},
      {"conversion of the printer's own device mode",
       [&] {
         Bytes out = melv::test::empty_devmode_output();
         EXPECT_TRUE(convert(&own, &out, CDM_CONVERT));
       }},
      {"document properties out",
       [&] {
         Bytes out(melv::test::kUiDevmodeBytes);
         EXPECT_EQ(document_properties(&out, nullptr, DM_OUT_BUFFER), IDOK);
       }},
      {"document properties in and out, unchanged",
       [&] {
         Bytes out(melv::test::kUiDevmodeBytes);
         EXPECT_EQ(document_properties(&out, &own, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
       }},
      {"document properties in and out, other copies",
       [&] {
         Bytes out(melv::test::kUiDevmodeBytes);
         EXPECT_EQ(document_properties(&out, &changed, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
         EXPECT_EQ(melv::test::devmode_copies(out), 3);
       }},
  };
  for (const Call &call : calls) {
    SCOPED_TRACE(call.name);
    const auto before = FilesUnderTheRoot();
    const LONG replaced = PlatTestFileReplacements();
    PlatTestAdvanceClock(60000);  // a minute between dialogs
    call.run();
    EXPECT_EQ(PlatTestFileReplacements() - replaced, 0);
    EXPECT_EQ(RewrittenFiles(before, FilesUnderTheRoot()), "");
  }
}

// Without the batch install's mark every driver default runs the set-up
// again: it stores its first-run keys in the ini files anew and the
// printer's options as its device query finds them, but the registry
// values it writes are the ones stored.
TEST_F(ConversionWrites, TheSetUpRunAgainLeavesTheRegistryAlone) {
  const auto before = FilesUnderTheRoot();
  PlatTestAdvanceClock(60000);
  driver_default();
  EXPECT_EQ(RewrittenFiles(before, FilesUnderTheRoot(), "/registry/"), "");
}

}  // namespace
