// melvui's device-mode services: the conversion of DrvConvertDevMode, the
// fixed private part, the output fill, and the sheet commit by an
// administrator and by a standard user.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/devmode.hpp"
#include "core/devmode_fields.hpp"
#include "core/item_ids.hpp"
#include "plat/devmode.h"
#include "plat/errors.h"
#include "plat/remote_config.h"
#include "plat/spooler.h"
#include "ui64/services/devices/ui_devmode_services.hpp"
#include "ui64/services/controls/ui_tables.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/items.hpp"
#include "core/printer_strings.hpp"
#include "printer_data_values.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;
using melv::test::Bytes;
using melv::test::DevmodeAfter;
using melv::test::PutShort;
using melv::test::Short;
using melv::test::Word;

namespace {
namespace ui_devmode_services_test {

// Offset of the capabilities block inside the private part, which starts right after the public
// device mode; the copy test reads single bytes from it.
constexpr size_t kCaps = kPublicDevmodeSize + kPrivNcomCaps;

struct HostCall {
  uint32_t function;
  LPARAM first, second;
};
// A function-local static, so the record outlives each call to `RecordHost`; `SetUp` clears it, so
// each test starts with an empty list.
std::vector<HostCall> &host_calls() {
  static std::vector<HostCall> calls;
  return calls;
}
// Stands in as the sheet's host callback: it records the function code and both arguments, and
// always answers 1, so a commit never sees a host failure.
LONG_PTR RecordHost(HANDLE, uint32_t function, LPARAM first, LPARAM second) {
  host_calls().push_back({function, first, second});
  return 1;
}

// The printer's directory entry as GetPrinterW level 7 reports it.
struct DirectoryEntry {
  DWORD action = 0;
  std::u16string guid;
};
// Two-call pattern: the first call, with no buffer, only fills `needed`. A zero size or a failed
// second call yields the default entry (action 0, empty GUID), and a null GUID pointer also
// becomes an empty string.
DirectoryEntry Directory(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 7, nullptr, 0, &needed);
  std::vector<BYTE> bytes(needed);
  if (needed == 0 || !GetPrinterW(printer, 7, bytes.data(), needed, &needed)) return {};
  const auto *info = reinterpret_cast<const PRINTER_INFO_7W *>(bytes.data());
  return {info->dwAction, info->pszObjectGUID ? std::u16string(info->pszObjectGUID) : u""};
}

// The directory updates the spooler counted for the printers ("DsUpdates"
// of their store files, little-endian in hex), summed.
uint32_t DirectoryUpdates() {
  const std::string store = melv::test::spooler_store();
  const std::string key = "\"DsUpdates\" 4 hex \"";
  uint32_t total = 0;
  // Each occurrence of the key is one printer's counter, and all of them are added to `total`.
  for (size_t at = store.find(key); at != std::string::npos; at = store.find(key, at + 1)) {
    uint32_t value = 0;
    // Each byte is two hex characters after the key, least significant first. Reading from byte 3
    // down to byte 0 while shifting left rebuilds the value: the text "02010000" gives 0x00, 0x00,
    // 0x01, 0x02, that is 0x102 = 258.
    for (int byte = 3; byte >= 0; --byte)
      value = value << 8 | static_cast<uint32_t>(std::stoul(store.substr(at + key.size() + 2 * byte, 2), nullptr, 16));
    total += value;
  }
  return total;
}

class UiDevmodeServices : public melv::test::UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    host_calls().clear();
  }
  // Routes the sheet's host calls to `RecordHost`, so a test can see what a commit reports and how
  // many times.
  void attach_host(SettingsContext *context, uint8_t kind, uint32_t callerMode) {
    context->work->sheet.kind = kind;
    context->work->sheet.callerMode = callerMode;
    context->work->sheet.host = RecordHost;
  }
};

// The sizes follow from the header plus the private part: 188 + 1016 = 1204 for the 3.51 layout
// and 220 + 1016 = 1236 for the driver's own. A buffer one byte short fails with
// ERROR_INSUFFICIENT_BUFFER and reports the needed size. A CDM_CONVERT output that is too small
// fails with ERROR_INVALID_PARAMETER and leaves the size alone. The driver default and an unlisted
// mode return 2.
TEST_F(UiDevmodeServices, ConversionSizesAndModes) {
  struct Case {
    const char *what;
    uint32_t mode, size;
    bool output;
    int result;
    DWORD error;
    uint32_t sizeAfter;
  } const cases[] = {
      {"351 one byte short", CDM_CONVERT351, 1203, true, 0, ERROR_INSUFFICIENT_BUFFER, 1204},
      {"351 without output", CDM_CONVERT351, 4000, false, 0, ERROR_INSUFFICIENT_BUFFER, 1204},
      {"351 fits", CDM_CONVERT351, 1204, true, 1, 0, 1204},
      {"default one byte short", CDM_DRIVER_DEFAULT, 1235, true, 0, ERROR_INSUFFICIENT_BUFFER, 1236},
      {"default fits", CDM_DRIVER_DEFAULT, 1236, true, 2, 0, 1236},
      {"own size", CDM_CONVERT, 1236, true, 1, 0, 1236},
      {"own size, room too small", CDM_CONVERT, 1000, true, 0, ERROR_INVALID_PARAMETER, 1000},
      {"another mode", 8, 1236, true, 2, 0, 1236},
  };
  const Bytes input = DevmodeAfter(ctx_, [] {});
  for (const Case &c : cases) {
    // The buffer is larger than any case's size, so a size that is too small is what the code
    // reports, not an actual overrun.
    Bytes output(4096, 0);
    // CDM_CONVERT converts into the output's own sizes.
    std::memcpy(output.data(), input.data(), input.size());
    uint32_t size = c.size;
    SetLastError(0);
    EXPECT_EQ(UisConvertDevmode(u"Kestro A", input.data(), c.output ? output.data() : nullptr, &size, c.mode), c.result)
        << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    EXPECT_EQ(size, c.sizeAfter) << c.what;
    // Only a successful 3.51 conversion is checked; its header must describe the 188-byte public
    // part plus 1016 extra bytes, which matches the 1204 it asked for.
    if (c.mode == CDM_CONVERT351 && c.result == 1) {
      EXPECT_EQ(Short(output, offsetof(DEVMODEW, dmSpecVersion)), 0x320);
      EXPECT_EQ(Short(output, offsetof(DEVMODEW, dmSize)), 188);
      EXPECT_EQ(Short(output, offsetof(DEVMODEW, dmDriverVersion)), 0x350);
      EXPECT_EQ(Short(output, offsetof(DEVMODEW, dmDriverExtra)), 1016);
    }
  }
  SetLastError(0);
  // Without both the output and the size, the call fails with ERROR_INVALID_PARAMETER instead of
  // reporting a size.
  EXPECT_EQ(UisConvertDevmode(u"Kestro A", input.data(), nullptr, nullptr, CDM_DRIVER_DEFAULT), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The private part is found only for a 220-byte header with at least 1016 extra bytes. 1015 extra
// bytes, a 188-byte header or a 212-byte header each give null.
TEST_F(UiDevmodeServices, TheFixedPrivatePartOnlyForTheOwnSizes) {
  struct Case {
    int size, extra;
    bool found;
  } const cases[] = {{220, 1016, true}, {220, 2000, true}, {220, 1015, false}, {188, 1016, false}, {212, 1024, false}};
  for (const Case &c : cases) {
    // Sized for the largest extra (2000), so every case's private part lies inside the vector.
    Bytes devmode(220 + 2048, 0);
    PutShort(devmode, offsetof(DEVMODEW, dmSize), c.size);
    PutShort(devmode, offsetof(DEVMODEW, dmDriverExtra), c.extra);
    const uint8_t *found = UisGetPrivateDevmodeFixed(reinterpret_cast<DEVMODEW *>(devmode.data()));
    EXPECT_EQ(found != nullptr, c.found) << c.size << "/" << c.extra;
    if (found) {
      // Where it is found, the private part begins right after the 220-byte public part.
      EXPECT_EQ(found, devmode.data() + 220);
    }
  }
  EXPECT_EQ(UisGetPrivateDevmodeFixed(static_cast<DEVMODEW *>(nullptr)), nullptr);
}

// In copy mode the output gets the capabilities block, the user code item is emptied in the
// context, and collation is set only where `CfgIsCollateAvailable` allows it.
TEST_F(UiDevmodeServices, ACopiedOutputCarriesCapabilitiesAndNoSecrets) {
  set(item::kdmSourceOptionTypeDuplex, 1);
  set(item::kdmFuncSelectSort, 1);
  set_text(item::kdmUserCode, u"4711");
  Bytes output(kDevmodeSize, 0);
  ctx_->work->sheet.callerMode = kUiCallerCopy;
  ctx_->work->sheet.output = output.data();
  ASSERT_EQ(UisFillOutputDevmode(ctx_), 1);
  EXPECT_EQ(output[kCaps + 1], 7);
  EXPECT_EQ(output[kCaps + 12], 63);
  EXPECT_EQ(get(item::kdmUserCode) ? *reinterpret_cast<const char16_t *>(get(item::kdmUserCode)) : u'\0', u'\0');
  if (CfgIsCollateAvailable(ctx_)) {
    EXPECT_NE(Word(output, offsetof(DEVMODEW, dmFields)) & DM_COLLATE, 0u);
    EXPECT_EQ(Short(output, offsetof(DEVMODEW, dmCollate)), 1);
  } else {
    EXPECT_EQ(Word(output, offsetof(DEVMODEW, dmFields)) & DM_COLLATE, 0u);
  }
  // Cleared so the context keeps no pointer into the local vector once it is freed.
  ctx_->work->sheet.output = nullptr;
}

TEST_F(UiDevmodeServices, AnAdministratorsDeviceSheetCommitIsStoredAndReported) {
  set(item::kdmSourceOptionTypeDuplex, 1);
  attach_host(ctx_, kDeviceSheet, 0);
  ASSERT_EQ(UisCommitSheet(ctx_), 1);
  // Printer data is stored as four little-endian bytes, so an enabled duplex reads back as 1, 0,
  // 0, 0.
  EXPECT_EQ(stored(u"Duplex"), (std::vector<uint8_t>{1, 0, 0, 0}));
  ASSERT_EQ(host_calls().size(), 1u);
  // An administrator's commit reports once, through kHostSetResult with a second argument of 1.
  EXPECT_EQ(host_calls()[0].function, kHostSetResult);
  EXPECT_EQ(host_calls()[0].second, 1);
  // The base buffer took the committed settings.
  EXPECT_EQ(std::memcmp(ctx_->work->context.baseBuffer, ctx_->buffer, kDevmodeSize), 0);
}

TEST_F(UiDevmodeServices, AStandardUsersDeviceSheetCommitIsRefusedBeforeAnyStep) {
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE user = nullptr;
  // Opened with PRINTER_ACCESS_USE only, so this context has no right to change the printer's
  // settings.
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(melv::test::kFixturePrinter), &user, &use));
  SettingsContext *context = CfgOpenContext(user, user, nullptr, kModeCommandString);
  ASSERT_NE(context, nullptr);
  const std::vector<uint8_t> storedBefore = stored(u"Duplex");
  // Flips the duplex value, so any store the commit did make would show up in the stored value or
  // the base buffer.
  CfgSetItemValue(context, item::kdmSourceOptionTypeDuplex,
                  CfgGetItemValue(context, item::kdmSourceOptionTypeDuplex) ? 0 : 1);
  const Bytes base(context->work->context.baseBuffer, context->work->context.baseBuffer + kDevmodeSize);
  attach_host(context, kDeviceSheet, 0);
  SetLastError(0);
  // The refusal comes first: ERROR_ACCESS_DENIED, no host call, the stored value and base buffer
  // unchanged, and no commit left marked in progress.
  EXPECT_EQ(UisCommitSheet(context), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(host_calls().empty());
  EXPECT_EQ(stored(u"Duplex"), storedBefore);
  EXPECT_EQ(Bytes(context->work->context.baseBuffer, context->work->context.baseBuffer + kDevmodeSize), base);
  EXPECT_EQ(context->work->sheet.commitInProgress, 0);
  // The context is destroyed before the handle it was opened on is closed.
  CfgDestroyContext(context, kReleaseDestroy);
  ClosePrinter(user);
}

TEST_F(UiDevmodeServices, ADocumentSheetReportsOnlyForUpdateOrCopy) {
  // Caller mode 0 gives no host report, while kUiCallerUpdate gives exactly one.
  for (uint32_t mode : {0u, kUiCallerUpdate}) {
    host_calls().clear();
    attach_host(ctx_, kDocumentSheet, mode);
    UisCommitSheet(ctx_);
    EXPECT_EQ(host_calls().size(), mode ? 1u : 0u) << mode;
  }
}

// The UI's reset also resets a locked tray (the next merge locks it
// again); the settings library's own reset leaves it.
TEST_F(UiDevmodeServices, TheUisResetAlsoResetsALockedTray) {
  // Resetting once first gives the default tray to compare against.
  UisResetSettingsToDefaults(ctx_);
  const uint64_t defaultTray = get(item::dmDefaultSource);
  for (CoreVariant variant : {CoreVariant::Ui, CoreVariant::Exc}) {
    CfgSetBuildVariant(variant);
    set(item::kdmLock000InfoBitTray, 1);
    set(item::dmDefaultSource, defaultTray + 1);
    UisResetSettingsToDefaults(ctx_);
    // The UI build's reset restores the default tray despite the lock; the Exc build keeps the
    // changed tray.
    EXPECT_EQ(get(item::dmDefaultSource), variant == CoreVariant::Ui ? defaultTray : defaultTray + 1)
        << static_cast<int>(variant);
  }
}

TEST_F(UiDevmodeServices, TheEnvironmentBytesOfTheUi) {
  set(item::kdmPrintLog, 1);
  set(item::kdmNoPermission, 1);
  set(item::kdmPropertyType, 3);
  // The refresh sets the call source and batch-install bytes to 1 and clears print log, no
  // permission and property type, whatever they held before.
  UisRefreshContextFlags(ctx_);
  EXPECT_EQ(get(item::kdmCallSrc), 1u);
  EXPECT_EQ(get(item::kdmBatchInst), 1u);
  EXPECT_EQ(get(item::kdmPrintLog), 0u);
  EXPECT_EQ(get(item::kdmNoPermission), 0u);
  EXPECT_EQ(get(item::kdmPropertyType), 0u);
}

// The commit tells the directory service that the printer changed: the
// SetPrinterW level-7 record asks for an update, which keeps a published
// printer's entry and publishes no unpublished one.
TEST_F(UiDevmodeServices, ADeviceSheetCommitAsksTheDirectoryForAnUpdate) {
  for (DWORD state : {DSPRINT_UNPUBLISH, DSPRINT_PUBLISH}) {
    // Both states are set through level 7, so the commit must keep either one as it was.
    PRINTER_INFO_7W set{nullptr, state};
    ASSERT_TRUE(SetPrinterW(ctx_->printer, 7, reinterpret_cast<LPBYTE>(&set), 0));
    const DirectoryEntry before = Directory(ctx_->printer);
    ASSERT_EQ(before.action, state);
    const uint32_t updates = DirectoryUpdates();
    attach_host(ctx_, kDeviceSheet, 0);
    ASSERT_EQ(UisCommitSheet(ctx_), 1);
    const DirectoryEntry after = Directory(ctx_->printer);
    EXPECT_EQ(after.action, before.action) << state;
    EXPECT_EQ(after.guid, before.guid) << "an update, not a new entry";
    // Exactly one directory update is counted per commit, in both the unpublished and the
    // published state.
    EXPECT_EQ(DirectoryUpdates(), updates + 1);
  }
}

// A network key is kept only where it is used (authentication in secure
// mode); otherwise the item, the text the sheet kept and the job-control
// library's copy (code 11) are emptied.
TEST_F(UiDevmodeServices, ADeviceSheetCommitKeepsANetworkKeyOnlyWhereItIsUsed) {
  struct Case {
    const char *what;
    uint64_t authentication, secure;
    bool kept;
    uint64_t secureAfter;
  } const cases[] = {
      {"authentication in secure mode", 1, 1, true, 1},
      {"authentication without secure mode", 1, 0, false, 0},
      {"no authentication", 0, 1, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set(item::kdmPrnFuncAuthenticationMode, c.authentication);
    set(item::kdmPrnFuncAuthenticationSecureMode, c.secure);
    set_text(item::wdmAuthenticationNetworkKey, u"Key123");
    // 14 bytes are the six UTF-16 characters plus the terminator.
    std::memcpy(ctx_->work->sheet.networkKeyText, u"Key123", 14);
    attach_host(ctx_, kDeviceSheet, 0);
    ASSERT_EQ(UisCommitSheet(ctx_), 1);
    char16_t key[64] = {};
    CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmAuthenticationNetworkKey), key);
    EXPECT_EQ(std::u16string(key), c.kept ? u"Key123" : u"");
    EXPECT_EQ(std::u16string(ctx_->work->sheet.networkKeyText), c.kept ? u"Key123" : u"");
    EXPECT_EQ(get(item::kdmPrnFuncAuthenticationSecureMode), c.secureAfter);
  }
}

// The device sheet's commit is the first use of the printer's presets
// when nothing marked them refreshed yet.
TEST_F(UiDevmodeServices, ADeviceSheetCommitRunsTheFirstUsePresetRefresh) {
  const char16_t *ini = CfgGetPrinterIniPath(ctx_);
  // Writing "0" marks the presets as not refreshed, so this commit counts as their first use and
  // must store 1.
  CfgIniWriteString(CfgGetPrinterSection(ctx_), u"PresetRefresh", u"0", ini);
  attach_host(ctx_, kDeviceSheet, 0);
  ASSERT_EQ(UisCommitSheet(ctx_), 1);
  EXPECT_EQ(CfgIniReadInt(CfgGetPrinterSection(ctx_), u"PresetRefresh", 0, CfgGetPrinterIniPath(ctx_)), 1);
}

}  // namespace ui_devmode_services_test
}  // namespace
