// What the item writers must not store or change: passwords, whatever their
// descriptors say, and values whose write the spooler refused; and the ini
// keys of a write pass, stored as single writes would store them with one
// file replacement per section.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/context.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/settings_queries.hpp"
#include "core/user_lists.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "core/ini_text.hpp"
#include "plat/profile.h"
#include "settings_file_fixture.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/registry.h"
#include "plat/testing.h"

namespace {

namespace item = melv::item;

// The passes take areas, modes and flags by their names: a bare number where
// a name exists does not compile.
static_assert(std::is_invocable_v<decltype(&PerWriteItemsByClass), HANDLE, SettingsContext *, StorageArea,
                                  WritePassFlags>);
static_assert(!std::is_invocable_v<decltype(&PerWriteItemsByClass), HANDLE, SettingsContext *, int, WritePassFlags>);
static_assert(!std::is_invocable_v<decltype(&PerWriteItemsByClass), HANDLE, SettingsContext *, StorageArea, int>);
static_assert(!std::is_invocable_v<decltype(&PerReadItemsByClass), HANDLE, SettingsContext *, int, ReadPassMode,
                                   RemoteMgmtApi *>);
static_assert(!std::is_invocable_v<decltype(&PerReadItemsByClass), HANDLE, SettingsContext *, StorageArea, int,
                                   RemoteMgmtApi *>);
static_assert(!std::is_invocable_v<decltype(&PerReadSettingsFromPrinterData), HANDLE, int, SettingsContext *>);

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
  using enum WritePassFlags;
  const struct {
    StorageArea area;
    WritePassFlags flags;
  } passes[] = {{StorageArea::All, Unchanged},
                {StorageArea::Extended, None},  // with its field-name write
                {StorageArea::DeviceMode, None},
                {StorageArea::Device, DeviceItems | Unchanged},
                {StorageArea::All, FieldNames},
                {StorageArea::All, CustomFuncs | Unchanged}};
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
  ASSERT_EQ(PerWriteItemsByClass(admin_, context_, StorageArea::Device,
                                 WritePassFlags::DeviceItems | WritePassFlags::Unchanged), 1);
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
    ASSERT_EQ(PerWriteItemsByClass(admin_, context_, StorageArea::Device, WritePassFlags::DeviceItems), 1);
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

// The first ini-stored item of the kind a pass writes: a number, or a text
// of at least 8 characters.
ItemDescriptor *FirstIniItem(SettingsContext *context, bool text) {
  const ItemDescriptorTable *table = context->items;
  for (int i = 0; i < table->count; ++i) {
    ItemDescriptor &d = table->rows[i];
    const uint32_t type = TypeOfWord(d.sizeWord);
    const bool isText = type >= kTypeNarrow && type <= kTypeBlob2;
    const bool isNumber = type >= kTypeS8 && type <= kTypeU32Unsigned;
    if (d.persistence != 2 || !d.key || !d.key[0] || d.id == item::kdmActionSecurity) continue;
    if (d.id >= item::kdmFontTableNum && d.id <= item::kdmOptionFont) continue;  // the font lists' own
    if (text ? isText && SizeOfWord(d.sizeWord) >= 8 : isNumber) return &d;
  }
  return nullptr;
}

class PassIniWrites : public ItemWrites {
 protected:
  void SetUp() override {
    ItemWrites::SetUp();
    ini_ = CfgGetPrinterIniPath(context_);
    std::u16string name = context_->work->context.printerName;
    section_ = melv::test::Narrow(PerBracketsToCommas(name.data()));
    number_ = FirstIniItem(context_, false);
    text_ = FirstIniItem(context_, true);
    ASSERT_NE(number_, nullptr);
    ASSERT_NE(text_, nullptr);
  }
  melv::test::KeyLines lines() const { return melv::test::SectionLines(melv::test::get_file(ini_.c_str()), section_); }
  std::string key(const ItemDescriptor *d) const { return melv::test::Narrow(d->key); }
  void set(uint64_t number, const char16_t *text) {
    CfgWriteItemValue(context_, number_, number);
    CfgWriteItemText(context_, text_, text);
  }
  // A pass over every area writing every item.
  int pass() { return PerWriteItemsByClass(admin_, context_, StorageArea::All, WritePassFlags::Unchanged); }
  // 1 when the action made exactly n profile writes on the ini: the write
  // call n + 1 from now is refused, so a probe write after the action is
  // refused only then.
  bool writes_exactly(LONG n, const std::function<void()> &action) {
    PlatTestFailCall(PLAT_CALL_WRITE_PROFILE, n + 1, ini_.c_str(), ERROR_ACCESS_DENIED);
    action();
    const bool probeRefused = CfgIniWriteString(u"Probe", u"k", u"1", ini_.c_str()) == 0;
    PlatTestFailCall(PLAT_CALL_WRITE_PROFILE, 0, nullptr, 0);
    return probeRefused;
  }
  std::u16string ini_;
  std::string section_;
  ItemDescriptor *number_ = nullptr;
  ItemDescriptor *text_ = nullptr;
};

// Each kind of value comes out as a single write of its key leaves it: a
// number as its digits, a text as it is, an empty text as an empty value
// (the key stays). Keys the file had keep their places and the file's other
// lines stay; keys it lacked follow at the section's end.
TEST_F(PassIniWrites, KeysComeOutAsSingleWritesLeaveThem) {
  struct Case {
    const char *name;
    uint64_t number;
    const char16_t *text;
    const char *numberText;
    const char *textText;
  };
  const Case cases[] = {{"number and text", 7, u"ZqText", "7", "ZqText"},
                        {"zero and a text of spaces inside", 0, u"a b", "0", "a b"},
                        {"empty text", 12, u"", "12", ""}};
  for (const bool seeded : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (seeded ? ", file with the keys" : ", file without them"));
      DeleteFileW(ini_.c_str());
      if (seeded) {
        const std::u16string section = context_->work->context.printerName;
        ASSERT_EQ(CfgIniWriteString(section.c_str(), u"ZqFirst", u"1", ini_.c_str()), 1);
        ASSERT_EQ(CfgIniWriteString(section.c_str(), text_->key, u"stale", ini_.c_str()), 1);
        ASSERT_EQ(CfgIniWriteString(section.c_str(), u"ZqMiddle", u"2", ini_.c_str()), 1);
        ASSERT_EQ(CfgIniWriteString(section.c_str(), number_->key, u"99", ini_.c_str()), 1);
      }
      set(c.number, c.text);
      ASSERT_EQ(pass(), 1);
      const melv::test::KeyLines after = lines();
      EXPECT_EQ(melv::test::KeyValue(after, key(number_)), c.numberText);
      EXPECT_EQ(melv::test::KeyValue(after, key(text_)), c.textText);
      size_t keys = 0;
      for (const auto &line : after) keys += line.first == key(text_) || line.first == key(number_) ? 1 : 0;
      EXPECT_EQ(keys, 2u) << "each key once";
      if (seeded) {
        ASSERT_GE(after.size(), 4u);
        const melv::test::KeyLines head(after.begin(), after.begin() + 4);
        EXPECT_EQ(head, (melv::test::KeyLines{{"ZqFirst", "1"}, {key(text_), c.textText}, {"ZqMiddle", "2"},
                                              {key(number_), c.numberText}}));
      }
    }
  }
}

// A pass replaces the ini once however many keys it writes, and not at all
// when every key already holds its value; with a field-name write chained
// (area 3, flags 0) each of the two passes writes once at most.
TEST_F(PassIniWrites, APassReplacesTheFileOnceAndAnUnchangedPassNotAtAll) {
  set(5, u"ZqOnce");
  EXPECT_TRUE(writes_exactly(1, [this] { ASSERT_EQ(pass(), 1); }));
  EXPECT_EQ(melv::test::KeyValue(lines(), key(text_)), "ZqOnce");
  EXPECT_TRUE(writes_exactly(0, [this] { ASSERT_EQ(pass(), 1); }));
  set(6, u"ZqTwice");
  EXPECT_TRUE(writes_exactly(1, [this] { ASSERT_EQ(pass(), 1); }));
  EXPECT_EQ(melv::test::KeyValue(lines(), key(number_)), "6");
}

// A refused merge loses nothing: the keys go one by one and are stored. A
// file that cannot be written keeps its bytes and the items their values;
// the pass answers 1 as before.
TEST_F(PassIniWrites, AFailedWriteLosesNothing) {
  set(3, u"ZqBefore");
  ASSERT_EQ(pass(), 1);
  set(4, u"ZqAfter");
  PlatTestFailCall(PLAT_CALL_WRITE_PROFILE, 1, ini_.c_str(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(pass(), 1);
  PlatTestFailCall(PLAT_CALL_WRITE_PROFILE, 0, nullptr, 0);
  EXPECT_EQ(melv::test::KeyValue(lines(), key(number_)), "4");
  EXPECT_EQ(melv::test::KeyValue(lines(), key(text_)), "ZqAfter");

  const std::string bytes = melv::test::get_file(ini_.c_str());
  set(8, u"ZqReadOnly");
  ASSERT_TRUE(SetFileAttributesW(ini_.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(pass(), 1);
  ASSERT_TRUE(SetFileAttributesW(ini_.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(melv::test::get_file(ini_.c_str()), bytes);
  EXPECT_EQ(CfgReadItemValue(context_, number_), 8u);
  char16_t back[256] = {};
  CfgReadItemText(context_, text_, back);
  EXPECT_EQ(std::u16string(back), u"ZqReadOnly");
}

// The batch writer itself: a section per group in one write each, a key met
// twice keeps its later value in the first one's place and spelling, a value
// with a line break is refused alone (answer 0) while the others are stored,
// and passwords and keyless items are passed over.
TEST_F(PassIniWrites, ABatchWritesEachSectionOnceAndRefusesOnlyWhatASingleWriteWould) {
  auto copy = [](const ItemDescriptor *d, const char16_t *k, const char16_t *section) {
    ItemDescriptor c = *d;
    c.key = k;
    c.iniSection = section;
    return c;
  };
  CfgWriteItemValue(context_, number_, 9);
  ItemDescriptor password = *CfgFindDescriptor(context_, item::kdmJOBPassword);
  password.key = u"ZqSecret";
  password.persistence = 2;
  std::vector<ItemDescriptor> items = {copy(number_, u"ZqAlpha", nullptr), copy(text_, u"ZqText", nullptr),
                                       copy(number_, u"ZqOther", u"Zq Other"), password, copy(number_, u"", nullptr)};
  ASSERT_TRUE(CfgWriteItemText(context_, text_, u"two\r\nlines"));
  EXPECT_TRUE(writes_exactly(2, [&] {
    EXPECT_EQ(PerWriteItemsToIni(context_, items.data(), static_cast<int>(items.size()), nullptr), 0);
  })) << "one per section";
  melv::test::KeyLines after = lines();
  EXPECT_EQ(melv::test::KeyValue(after, "ZqAlpha"), "9");
  EXPECT_EQ(melv::test::KeyValue(after, "ZqText"), "<none>");
  EXPECT_EQ(melv::test::KeyValue(after, "ZqSecret"), "<none>");
  EXPECT_EQ(melv::test::KeyValue(melv::test::SectionLines(melv::test::get_file(ini_.c_str()), "Zq Other"), "ZqOther"),
            "9");

  // A key met twice: the later value, in the first one's place and spelling.
  DeleteFileW(ini_.c_str());
  CfgWriteItemValue(context_, number_, 10);
  ASSERT_TRUE(CfgWriteItemText(context_, text_, u"ZqEarlier"));
  items = {copy(text_, u"ZqDup", nullptr), copy(number_, u"ZqAlpha", nullptr), copy(number_, u"ZQDUP", nullptr)};
  EXPECT_TRUE(writes_exactly(1, [&] {
    EXPECT_EQ(PerWriteItemsToIni(context_, items.data(), static_cast<int>(items.size()), nullptr), 1);
  }));
  EXPECT_EQ(lines(), (melv::test::KeyLines{{"ZqDup", "10"}, {"ZqAlpha", "10"}}));
}

}  // namespace
