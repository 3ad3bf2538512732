// Printer data another driver, model or a damaged store left: font lists,
// custom media, lock values and the locked default image, with the
// user-information ini that the driver data ini names, through the read
// pass of every area and the apply of the locks; then melvui's reads of
// the same store (default font tables, written back as current ones, the
// server's user code, names, the job items under their field names). The input is a list of
// records {value name (a byte into the names below), length (2 bytes),
// bytes}; a record of name 255 patches the context's own default image
// ({offset (2 bytes), byte} pairs) and stores it whole as "LockDefaultData";
// what follows the last record is the user-information ini. The context's
// device mode must stay the driver's, and so must a default image taken.
#include <stdio.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_bytes.hpp"
#include "core/buffer_fields.hpp"
#include "core/driver_folder.hpp"
#include "core/font_items.hpp"
#include "core/ini_paths.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/persistence/custom_media.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/lock_data.hpp"
#include "core/settings_snapshot.hpp"
#include "plat/devmode.h"
#include "plat/format.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "file_helpers.hpp"
#include "fuzz_printer.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/devices/ui_job_control.hpp"
#include "ui64/services/settings/user_codes.hpp"

namespace {

constexpr const char16_t *kNames[] = {
    u"DeviceFontNum",     u"DeviceFont",          u"OptionFontNum",    u"OptionFont",       u"FontTableNum",
    u"TTFontTable1",      u"DevFontTable1",       u"TTFontTable2",     u"DevFontTable2",    u"LastFontTableNum",
    u"CustomMediaMax",    u"CustomMediaDataNum",  u"CustomMediaData",  u"LockTrayData",     u"LockMediaData",
    u"LockPrnMethodData", u"LockColorData",       u"LockNUPPOSTKindData", u"LockNUPTypeData", u"LockDuplexTypeData",
    u"LockResolutionBoth", u"kdmLock000InfoBit",  u"kdmLock001InfoBit", u"kdmLockInfo",     u"LockDefaultData",
    u"LockDriver",        u"LockSourceTray",      u"Tray1",            u"RAM",              u"Logging",
    u"DefFontTableNum",   u"TTFontDefTable1",     u"DevFontDefTable1", u"TTFontDefTable2",  u"DevFontDefTable2",
    u"ServerUse",         u"UserCodeUse",         u"UserCode",         u"MELVPrinterName",  u"HelpFileName",
    u"AuthenticationMode", u"kdmUserCode",        u"kdmOwnerName",     u"kdmTelLine",       u"wdmAuthenticationUserName",
    u"TTFontTable3",      u"DevFontTable3"};
constexpr uint8_t kDefaultImage = 255;

using melv::fuzz::Get16;

bool DriversShape(SettingsContext *context, const uint8_t *d) {
  bool whole = Get16(d + offsetof(DEVMODEW, dmSize)) == kPublicDevmodeSize &&
               Get16(d + offsetof(DEVMODEW, dmDriverExtra)) == kPrivateDevmodeSize &&
               CfgBufGetPrivateTag(d) == CfgGetConstant(context, ConstantSlot::PrivateTag);
  for (int area = 1; area <= 3; ++area) whole = whole && Get16(d + kAreaBaseField[area]) == kAreaBase[area];
  return whole;
}

[[noreturn]] void Fail(const char *what) {
  fprintf(stderr, "%s\n", what);
  __builtin_trap();
}

int16_t StoredCount(HANDLE printer, const char16_t *name) {
  int16_t count = 0;
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE *>(&count), sizeof count, &needed) != ERROR_SUCCESS)
    return -1;
  return count;
}

bool HasValue(HANDLE printer, const char16_t *name) {
  DWORD type = 0, needed = 0;
  return GetPrinterDataW(printer, name, &type, nullptr, 0, &needed) != ERROR_FILE_NOT_FOUND;
}

// melvui's reads of the same printer data: every text stays inside its
// buffer or item, and the tables written back leave no count over a
// missing record.
void ReadAsTheUi(HANDLE printer, SettingsContext *context) {
  char16_t name[kPrinterNameValueBytes / 2 + 1];
  name[kPrinterNameValueBytes / 2] = 0x5555;
  UisReadPrinterNameValue(printer, name, context);
  char16_t help[9];
  help[8] = 0x5555;
  UisReadHelpFileName(help, 16, printer);
  if (name[kPrinterNameValueBytes / 2] != 0x5555 || help[8] != 0x5555) Fail("a read went past its buffer");
  uint32_t mode = 0;
  uint8_t bits = 0;
  UisReadAuthenticationMode(printer, &mode);
  UisReadLockBits(printer, &bits, 10418);
  UisReadJobControlItemsFromPrinterData(context, kJobItemsAll | 0x60);

  UisReadServerUserCode(context);
  char16_t code[32] = {};
  CfgReadItemText(context, CfgFindDescriptor(context, 10003), code);
  if (code[8] != 0) Fail("the logging code is longer than its item");

  if (UisLoadDefaultFontTables(printer, context) != 1) return;
  const auto count = static_cast<uint32_t>(CfgGetItemValue(context, 10004));
  const auto *records = reinterpret_cast<const FontPairRecord *>(static_cast<uintptr_t>(CfgGetItemValue(context, 10005)));
  if (count && !records) Fail("a table count without its block");
  UisWriteFontTables(printer, records, count, 0);
  const int16_t stored = StoredCount(printer, u"FontTableNum");
  for (int i = 1; i <= stored; ++i) {
    char16_t trueType[32];
    wsprintfW(trueType, u"TTFontTable%d", i);
    if (!HasValue(printer, trueType)) Fail("a table count stands over a missing record");
  }
}

struct Fixture {
  melv::fuzz::FuzzPrinter printer = melv::fuzz::OpenFuzzPrinter(true);
  SettingsSnapshot fresh;
  std::vector<uint8_t> image;
  std::u16string userFile;

  Fixture() {
    SettingsContext *context = printer.context;
    PerFreeFontItems(context);  // the snapshot holds no block
    if (!CfgTakeSettingsSnapshot(context, &fresh)) abort();
    image.assign(context->buffer, context->buffer + kSettingsBufferSize);
    const std::u16string ini = CfgGetPrinterIniPath(context);
    userFile = ini.substr(0, ini.rfind(u'\\')) + u"\\userinfo.ini";
    CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
    WritePrivateProfileStringW(u"Kestro A", u"UserInfomationFile", userFile.c_str(), CfgGetDriverIniPath(context));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Fixture f;
  if (size > 300000) return 0;
  HANDLE printer = f.printer.handle;
  SettingsContext *context = f.printer.context;
  // Only what the last input or its read pass stored is there to delete.
  for (const char16_t *name : kNames) {
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataW(printer, name, &type, nullptr, 0, &needed) != ERROR_FILE_NOT_FOUND) {
      DeletePrinterDataW(printer, name);
    }
  }
  size_t at = 0;
  while (at + 3 <= size && data[at] != 0xfe) {
    const uint8_t name = data[at];
    const size_t length = std::min<size_t>(Get16(data + at + 1), size - at - 3);
    const uint8_t *bytes = data + at + 3;
    if (name == kDefaultImage) {
      std::vector<uint8_t> image = f.image;
      for (size_t i = 0; i + 3 <= length; i += 3) image[Get16(bytes + i) % image.size()] = bytes[i + 2];
      SetPrinterDataW(printer, kLockDefaultDataValue, REG_BINARY, image.data(), static_cast<DWORD>(image.size()));
    } else {
      SetPrinterDataW(printer, kNames[name % std::size(kNames)], REG_BINARY, bytes, static_cast<DWORD>(length));
    }
    at += 3 + length;
  }
  const std::string ini = at < size ? std::string(reinterpret_cast<const char *>(data + at), size - at) : "";
  melv::test::put_file(f.userFile.c_str(), ini);

  context->work->context.modelFlags = 1;  // the printer-defined custom media
  PerReadSettingsFromPrinterData(printer, SettingsSelector::All, context);
  PerApplyLockData(printer, context);
  const bool taken = PerReadLockDefaultData(printer, context) != 0;
  if (!DriversShape(context, context->buffer)) {
    fprintf(stderr, "the context's device mode is no longer the driver's\n");
    __builtin_trap();
  }
  if (taken && !DriversShape(context, context->work->context.defaultBuffer)) {
    fprintf(stderr, "a default image was taken that is not the driver's\n");
    __builtin_trap();
  }
  ReadAsTheUi(printer, context);
  PerFreeFontItems(context);
  CfgRestoreSettingsSnapshot(context, &f.fresh);
  return 0;
}
