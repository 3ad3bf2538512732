// What the item writers must not store or change: passwords, whatever their
// descriptors say, and values whose write the spooler refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/settings_queries.hpp"
#include "core/user_lists.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/registry.h"
#include "plat/testing.h"

namespace {

namespace item = melv::item;

constexpr uint16_t kPasswordItems[] = {
    item::kdmJOBPassword,           item::kdmStoredPassword,           item::kdmSavePrintPassword,
    item::kdmPrintAndSavePassword,  item::wdmAuthenticationPassword,   item::wdmAuthenticationNetworkKey,
    item::wdmChkAuthenticationPassword, item::wdmChkAuthenticationNetworkKey,
};

// The forms a text can take in a file: 8-bit, UTF-16LE, and either as the
// hex digits of the stores' binary values.
std::vector<std::string> forms_of(const std::u16string &text) {
  std::string narrow, wide;
  for (const char16_t c : text) {
    narrow += static_cast<char>(c);
    wide += static_cast<char>(c & 0xFF);
    wide += static_cast<char>(c >> 8);
  }
  const auto hex = [](const std::string &bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : bytes) (out += kDigits[b >> 4]) += kDigits[b & 15];
    return out;
  };
  return {narrow, wide, hex(narrow), hex(wide)};
}

// Files under the state root holding any form of the text.
std::vector<std::string> files_holding(const std::u16string &text) {
  std::vector<std::string> found;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(melv::test::root())) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = melv::test::read_file(entry.path());
    for (const std::string &form : forms_of(text))
      if (bytes.find(form) != std::string::npos) found.push_back(entry.path().string());
  }
  return found;
}

class ItemWrites : public melv::test::ContextFixture {
 protected:
  void SetUp() override {
    ContextFixture::SetUp();
    const std::u16string ini = CfgGetPrinterIniPath(context_);
    CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
    PlatSpoolerActAsAdministrator(TRUE);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(melv::test::kFixturePrinter, &admin_, &all));
  }
  void TearDown() override {
    if (admin_) ClosePrinter(admin_);
    PlatSpoolerActAsAdministrator(FALSE);
    ContextFixture::TearDown();
  }
  HANDLE admin_ = nullptr;
};

// Each password holds a marker and its descriptor a stored form (as a later
// table or filter might give it); every writer of settings runs, and no
// marker is anywhere under the state root.
TEST_F(ItemWrites, PasswordsReachNoStoreWhateverTheirDescriptorsSay) {
  std::vector<std::u16string> markers;
  for (const uint16_t id : kPasswordItems) {
    ItemDescriptor *d = CfgFindDescriptor(context_, id);
    ASSERT_NE(d, nullptr) << id;
    markers.push_back(u"Zq" + melv::test::wide(std::to_string(id)));
    ASSERT_TRUE(CfgWriteItemText(context_, d, markers.back().c_str()));
    char16_t back[256] = {};
    CfgReadItemText(context_, d, back);
    ASSERT_EQ(std::u16string(back), markers.back()) << id;
    d->key = u"StoredSecret";
    d->side.fieldName = u"StoredSecretField";
    d->persistence = 2;
  }
  const struct {
    int area;
    int flags;
  } passes[] = {{kAllAreas, kWriteUnchanged}, {3, 0},  // area 3 with its field-name write
                {1, 0}, {2, kWriteDeviceItems | kWriteUnchanged}, {kAllAreas, kWriteFieldNames},
                {kAllAreas, kWriteCustomFuncs | kWriteUnchanged}};
  for (const auto &pass : passes) EXPECT_EQ(PerWriteItemsByClass(admin_, context_, pass.area, pass.flags), 1);
  EXPECT_EQ(PerWriteItemsToPrinterData(admin_, context_), 1);
  for (const uint16_t id : kPasswordItems) {
    SCOPED_TRACE(id);
    const ItemDescriptor *d = CfgFindDescriptor(context_, id);
    EXPECT_EQ(PerWriteItem(admin_, context_, d, nullptr), 1);
    EXPECT_EQ(PerWriteItemToIni(context_, d, nullptr), 1);
    EXPECT_EQ(PerWriteItemToPrinterData(admin_, context_, d), 1);
    char text[64] = {};
    uint32_t length = 0;
    EXPECT_EQ(PerWriteItemToIni(context_, d, nullptr, text, &length), 1);
    EXPECT_EQ(length, 0u);
  }
  CfgSaveArea3ToIni(context_);
  CfgSaveQualityEntry(context_, 0);
  CfgSaveStamp(context_, 0);
  for (const std::u16string &marker : markers) EXPECT_EQ(files_holding(marker), std::vector<std::string>{});
  // The sweep looks where the writers write: an ordinary item's text shows.
  ItemDescriptor *form = CfgFindDescriptor(context_, item::wdmImageFormName);
  ASSERT_TRUE(CfgWriteItemText(context_, form, u"ZqVisible"));
  EXPECT_EQ(PerWriteItem(admin_, context_, form, nullptr), 1);
  EXPECT_EQ(files_holding(u"ZqVisible").size(), 1u);
}

// A refused printer-data write answers 0 and leaves the stored value; a
// write pass goes on past it, and only that value keeps its old bytes.
TEST_F(ItemWrites, ARefusedPrinterDataWriteLeavesItsValue) {
  struct Case {
    uint16_t id;
    const char16_t *key;
  };
  const Case changed[] = {{item::kdmMemoryType, u"RAMType"},
                          {item::kdmSourceOptionTypeDuplex, u"Duplex"},
                          {item::kdmTray1Paper, u"Tray1Paper"}};
  const auto stored = [this](const char16_t *key) {
    uint8_t buffer[64] = {};
    DWORD needed = 0;
    if (GetPrinterDataW(admin_, key, nullptr, buffer, sizeof buffer, &needed) != ERROR_SUCCESS) return std::string();
    return std::string(reinterpret_cast<const char *>(buffer), needed);
  };
  const auto set_all = [this, &changed](uint64_t value) {
    for (const Case &c : changed) CfgSetItemValue(context_, c.id, value);
  };
  set_all(0);
  ASSERT_EQ(PerWriteItemsByClass(admin_, context_, 2, kWriteDeviceItems | kWriteUnchanged), 1);
  CfgCommitBaseBuffer(context_);  // later passes write the changed items only
  std::vector<std::string> before;
  for (const Case &c : changed) before.push_back(stored(c.key));
  const auto restore = [&] {
    for (size_t i = 0; i < std::size(changed); ++i)
      ASSERT_EQ(SetPrinterDataW(admin_, changed[i].key, REG_BINARY, reinterpret_cast<const BYTE *>(before[i].data()),
                                static_cast<DWORD>(before[i].size())),
                static_cast<DWORD>(ERROR_SUCCESS));
  };

  set_all(1);
  for (size_t i = 0; i < std::size(changed); ++i) {
    SCOPED_TRACE(melv::test::narrow(changed[i].key));
    PlatTestFailCall(PLAT_CALL_SET_PRINTER_DATA, 1, nullptr, ERROR_ACCESS_DENIED);
    EXPECT_EQ(PerWriteItemToPrinterData(admin_, context_, CfgFindDescriptor(context_, changed[i].id)), 0);
    EXPECT_EQ(stored(changed[i].key), before[i]);
  }
  // Each call of a pass refused in turn: the pass answers 1, and each changed
  // value keeps its old bytes exactly once, when its own write was refused.
  std::vector<int> kept(std::size(changed), 0);
  for (LONG n = 1; n <= 8; ++n) {
    PlatTestFailCall(PLAT_CALL_SET_PRINTER_DATA, 0, nullptr, 0);
    restore();
    PlatTestFailCall(PLAT_CALL_SET_PRINTER_DATA, n, nullptr, ERROR_ACCESS_DENIED);
    ASSERT_EQ(PerWriteItemsByClass(admin_, context_, 2, kWriteDeviceItems), 1);
    int old = 0;
    for (size_t i = 0; i < std::size(changed); ++i) {
      if (stored(changed[i].key) != before[i]) continue;
      ++kept[i];
      ++old;
    }
    EXPECT_LE(old, 1) << n;
  }
  PlatTestFailCall(PLAT_CALL_SET_PRINTER_DATA, 0, nullptr, 0);
  EXPECT_EQ(kept, std::vector<int>(std::size(changed), 1));
}

}  // namespace
