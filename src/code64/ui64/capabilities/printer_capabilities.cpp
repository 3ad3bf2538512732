// The capability answers read from the printer itself rather than from a
// settings context: the duplex unit and colour ability from its data and
// lock bytes, the N-up values from its locks and default device mode, and
// the pages per minute from the driver data ini.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/driver_folder.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/printer_data.hpp"
#include "core/system_services.hpp"
#include "ui64/capabilities/device_capabilities.hpp"
#include "ui64/entry/ui_entry.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/settings/ui_item_operations.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/services/controls/ui_tables.hpp"
#include "ui64/services/controls/ui_text.hpp"

namespace item = melv::item;

namespace {

// The printer-data name of kdmSourceOptionTypeDuplex.
constexpr const char16_t *kDuplexValueName = u"Duplex";
constexpr uint8_t kLockDuplexAnswersYes = 0x20;  // kdmLock000InfoBit
constexpr uint8_t kLockNupRestricted = 0x08;     // kdmLock000InfoBit
constexpr uint8_t kLockNupUnrestricted = 0x10;   // kdmLock000InfoBit
constexpr uint32_t kIniBlockChars = 260;
constexpr uint32_t kNupRestrictedAnswer = 2;

// An unreadable lock byte counts as 0.
uint8_t LockBits(HANDLE printer, uint16_t id) {
  uint8_t bits = 0;
  if (!UisReadLockBits(printer, &bits, id)) return 0;
  return bits;
}

// A zero-filled block of the full device-mode size holding the printer's
// default device mode; freed by its owner.
class DefaultDevmode {
 public:
  explicit DefaultDevmode(HANDLE printer) : block_(static_cast<uint8_t *>(CfgAlloc(kUiDevmodeBytes))) {
    if (block_ && !UiReadPrinterDevMode(printer, block_, kUiDevmodeBytes)) {
      CfgFree(block_);
      block_ = nullptr;
    }
  }
  ~DefaultDevmode() { CfgFree(block_); }
  DefaultDevmode(const DefaultDevmode &) = delete;
  DefaultDevmode &operator=(const DefaultDevmode &) = delete;
  const DEVMODEW *get() const { return reinterpret_cast<const DEVMODEW *>(block_); }

 private:
  uint8_t *block_;
};

}  // namespace

int UiReadPrinterDevMode(HANDLE printer, uint8_t *block, uint32_t size) {
  if (!block) return 0;
  std::memset(block, 0, size);
  uint32_t infoBytes = 0;
  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2, &infoBytes));
  if (!info) return 0;
  int read = 0;
  const auto *start = reinterpret_cast<const uint8_t *>(info);
  const auto *devmode = reinterpret_cast<const uint8_t *>(info->pDevMode);
  constexpr size_t kSizeFieldsEnd = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
  // The device mode must lie inside the block the spooler filled, and so
  // must every byte copied from it.
  if (devmode && devmode >= start && devmode < start + infoBytes) {
    const auto room = static_cast<size_t>(start + infoBytes - devmode);
    if (room >= kSizeFieldsEnd) {
      const DEVMODEW *record = info->pDevMode;
      const size_t own = size_t{record->dmSize} + record->dmDriverExtra;
      std::memcpy(block, devmode, std::min({own, room, size_t{size}}));
      read = 1;
    }
  }
  CfgFree(info);
  return read;
}

LONG UiQueryDuplexCapability(HANDLE printer) {
  uint32_t value = 0;
  if (!PerGetPrinterData(printer, &value, sizeof value, kDuplexValueName)) return kUiCapabilityFailed;
  if (value != 0) return 1;
  return (LockBits(printer, item::kdmLock000InfoBitDefault) & kLockDuplexAnswersYes) ? 1 : 0;
}

LONG UiQueryColorDevice(HANDLE printer) {
  const DefaultDevmode devmode(printer);
  if (!devmode.get()) return kUiCapabilityFailed;
  return UisIsColorOutput(LockBits(printer, item::kdmLock001InfoBitColor), devmode.get());
}

LONG UiQueryPagesPerMinute(HANDLE printer) {
  auto *ini = static_cast<char16_t *>(CfgAlloc(kIniBlockChars * sizeof(char16_t)));
  auto *section = static_cast<char16_t *>(CfgAlloc(kIniBlockChars * sizeof(char16_t)));
  LONG ppm = 0;
  if (ini && section) {
    const char16_t *name = CfgGetConstantText(nullptr, ConstantSlot::DriverDataIniName);
    if (melv::ui::IsDrivePath(name))
      melv::ui::CopyCut(ini, kIniBlockChars, name);
    else
      CfgBuildDriverDirPath(ini, static_cast<int>(kIniBlockChars), name, printer);
    UisGetPrinterDriverName(printer, section, static_cast<int>(kIniBlockChars));
    if (ini[0]) ppm = static_cast<LONG>(CfgIniReadInt(section, u"PPM", 0, ini));
  }
  CfgFree(ini);
  CfgFree(section);
  return ppm;
}

LONG UiQueryNupValues(HANDLE printer, uint32_t *values) {
  int rows = 0;
  const UisNupRow *table = UisGetNupTable(&rows);
  const uint8_t lock = LockBits(printer, item::kdmLock000InfoBitDefault);
  if (!(lock & kLockNupRestricted) || (lock & kLockNupUnrestricted)) {
    if (values)
      for (int i = 0; i < rows; ++i) values[i] = table[i].pagesPerSheet;
    return rows;
  }
  if (values) {
    // Only the pages of the default device mode's poster class beside 1.
    const DefaultDevmode devmode(printer);
    if (!devmode.get()) return 0;
    const uint32_t kind = UisBufGetNupPostKind(devmode.get());
    uint32_t written = 0;
    for (int i = 0; i < rows && written < kNupRestrictedAnswer; ++i)
      if (table[i].kind == 0 || table[i].kind == kind) values[written++] = table[i].pagesPerSheet;
  }
  return kNupRestrictedAnswer;
}
