// The ten custom sizes in sections "FreeSize<n><language>" of the
// per-printer ini, and the table of slots loaded from them.
#include "core/feature_modules.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/user_lists.hpp"
#include "plat/format.h"
#include "plat/text.h"

namespace item = melv::item;

namespace {

// Slots 0 to 9, one section each.
constexpr int kFreeSizeCount = 10;

void ClearItems(SettingsContext *context, uint16_t first, uint16_t last) {
  // The range is inclusive, and the item ids from first to last are assumed to be contiguous.
  for (uint16_t id = first; id <= last; ++id) CfgSetItemValue(context, id, 0);
}

const char16_t *PrinterIniPathOfInfo(SettingsContext *context) {
  const ContextState &state = context->work->context;
  // Saves write to the ini path derived from the context's stored printer and driver records, not
  // to CfgGetPrinterIniPath.
  return CfgGetPrinterIniPathFor(context, state.printerInfoCopy, state.driverInfoCopy);
}

bool Usable(SettingsContext *context, const char16_t *section) { return context && context->work && section; }

// Formats the section name for size n and runs action on it.
int OnEntry(SettingsContext *context, int n, int (*action)(SettingsContext *, const char16_t *)) {
  char16_t section[kListKeyChars];
  CfgFormatFreeSizeSection(section, n, 0, context);
  return action(context, section);
}

}  // namespace

void CfgFormatFreeSizeSection(char16_t *dst, int n, int, SettingsContext *context) {
  // The third argument is unused. With language code L, n = 3 gives "FreeSize3L".
  wsprintfW(dst, u"FreeSize%d%s", n, CfgGetLanguageCode(context));
}

int CfgLoadFreeSizeSection(SettingsContext *context, const char16_t *section) {
  // Loads from the context's printer ini path.
  if (!Usable(context, section)) return 0;
  return CfgLoadFreeSizeSectionFrom(context, section, CfgGetPrinterIniPath(context));
}

int CfgLoadFreeSizeSectionFrom(SettingsContext *context, const char16_t *section, const char16_t *iniPath) {
  if (!Usable(context, section)) return 0;
  // Cleared first so that keys missing from the section read back as zero instead of the previous
  // size.
  ClearItems(context, item::wdmFreeSizeName, item::wdmFreeSizeOrient);
  // Direction 0 reads the section into the items; the save path passes 1.
  const int result = CfgTransferListSection(context, section, kTransferFreeSize, 0, iniPath);
  // Copies the loaded values into the matching slot items when the section is one of the ten.
  CfgApplyFreeSizeItemsBySection(context, section);
  return result;
}

int CfgLoadFreeSizeEntry(SettingsContext *context, int n) { return OnEntry(context, n, CfgLoadFreeSizeSection); }

int CfgLoadSrcFreeSizeSection(SettingsContext *context, const char16_t *section) {
  if (!Usable(context, section)) return 0;
  // The source-size variant clears its own items and fills no slot.
  ClearItems(context, item::wdmSrcFreeSizeName, item::wdmSrcFreeSizeOrient);
  return CfgTransferListSection(context, section, kTransferSrcFreeSize, 0, CfgGetPrinterIniPath(context));
}

int CfgLoadSrcFreeSizeEntry(SettingsContext *context, int n) {
  return OnEntry(context, n, CfgLoadSrcFreeSizeSection);
}

int CfgSaveFreeSizeSection(SettingsContext *context, const char16_t *section) {
  if (!Usable(context, section)) return 0;
  // Writes the working items to the section, then mirrors them into the slot items as a load does.
  const int result = CfgTransferListSection(context, section, kTransferFreeSize, 1, PrinterIniPathOfInfo(context));
  CfgApplyFreeSizeItemsBySection(context, section);
  return result;
}

int CfgSaveFreeSizeEntry(SettingsContext *context, int n) { return OnEntry(context, n, CfgSaveFreeSizeSection); }

int CfgApplyFreeSizeItemsBySection(SettingsContext *context, const char16_t *section) {
  if (!Usable(context, section)) return 0;
  const FreeSizeItemRow *table = CfgGetFreeSizeItemTable();
  for (int n = 0; n < kFreeSizeCount; ++n) {
    char16_t name[kListKeyChars];
    CfgFormatFreeSizeSection(name, n, 0, context);
    // A section that matches none of the ten names changes nothing and returns 0. Example:
    // "FreeSize7L", with language code L, fills the items of table row 7.
    if (lstrcmpW(name, section) != 0) continue;
    CfgSetItemValue(context, table[n].width, CfgGetItemValue(context, item::wdmFreeSizeWidth));
    CfgSetItemValue(context, table[n].length, CfgGetItemValue(context, item::wdmFreeSizeLength));
    CfgSetItemValue(context, table[n].tray, CfgGetItemValue(context, item::wdmFreeSizeTray));
    CfgSetItemValue(context, table[n].orientation, CfgGetItemValue(context, item::wdmFreeSizeOrient));
    return 1;
  }
  return 0;
}

// Loads every size into its slot in a pushed history, so the item writes of
// the loads are undone, and then puts the slots into the ten item
// quadruples of the restored settings. Once per loaded mark: the mark goes
// with the pending-update word when the history restores it.
void CfgLoadFreeSizeTable(SettingsContext *context) {
  if (!context || !context->work) return;
  // The mark is already set, so nothing is read again.
  if (CfgGetPendingUpdates(context) & kFreeSizeTableLoaded) return;
  CfgPushHistory(context);
  for (int n = 0; n < kFreeSizeCount; ++n) {
    CfgLoadFreeSizeEntry(context, n);
    // Each load overwrites the working items, so they are copied to slot n before the next size is
    // read.
    CfgItemsToFreeSizeSlot(context, n);
  }
  // Restores the item values from before the loads; the slots keep what was copied into them.
  CfgPopHistory(context, 1);
  // Writes each slot into its item quadruple of the restored settings.
  for (int n = 0; n < kFreeSizeCount; ++n) CfgApplyFreeSizeSlot(context, n);
  // This mark makes later calls return early.
  CfgRequestUpdate(context, kFreeSizeTableLoaded);
}
