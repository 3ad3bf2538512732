// Seeding the user state melvpages draws from (seed_state.hpp).
#include "seed_state.hpp"

#include <cstring>

#include "core/chapters.hpp"
#include "core/feature_module_table.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/user_lists.hpp"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/services/settings/ui_presets.hpp"
#include "ui64/services/settings/user_settings_files.hpp"

namespace melv::pages {

namespace {

namespace item = melv::item;

constexpr int kPathChars = 260;
// Presets and quality sets seeded, each list's after the driver's defaults.
constexpr int kSeededSets = 3;

struct NamedEntry {
  const char16_t *name;
  const char16_t *comment;
};

void SetText(SettingsContext *context, uint16_t id, const char16_t *text) {
  CfgWriteItemText(context, CfgFindDescriptor(context, id), text);
}

// Each preset holds the settings as they stand when it is saved, so the
// presets differ by what is set before each.
bool SeedPresets(SettingsContext *context, std::string &why) {
  constexpr NamedEntry kPresets[] = {{u"Office", u"Two-sided, A4"}, {u"Draft", u"Toner saving"},
                                     {u"Booklet", u"Covers and chapters"}};
  for (const NamedEntry &preset : kPresets) {
    SetText(context, item::wdmPresetName, preset.name);
    SetText(context, item::wdmPresetComment, preset.comment);
    char16_t file[kPathChars] = {};
    if (!UisAllocUserSettingsFileName(context, file)) return why = "no settings file name for a preset", false;
    RulAppendPresetListEntry(context, file, preset.name, preset.comment);
    // The preset names its own slot, as the save-as-new flow leaves it.
    CfgSetItemOption(context, item::kdmPresetNo,
                     kPresetOptionNone + static_cast<uint32_t>(CfgGetPresetCount(context)));
    char16_t key[kListKeyChars];
    CfgFormatPresetKey(key, CfgGetPresetCount(context) - 1, 0);
    if (!UisSavePresetSlot(context, key)) return why = "a preset could not be saved", false;
  }
  return true;
}

bool SeedQualitySets(SettingsContext *context, std::string &why) {
  for (const char16_t *name : {u"Photo", u"Line art", u"Sharp text"}) {
    SetText(context, item::wdmUserSetName, name);
    char16_t file[kPathChars] = {};
    if (!UisAllocUserSettingsFileName(context, file)) return why = "no settings file name for a quality set", false;
    const int n = CfgGetQualityCount(context);
    if (!UisAppendQualityListEntry(context, file, name)) return why = "the quality list could not be written", false;
    char16_t key[kListKeyChars];
    UisFormatQualityListKey(key, n, 0);
    if (!UisSaveQualityEntry(context, key)) return why = "a quality set could not be saved", false;
  }
  return true;
}

// A text, an image and an overlay stamp after the printer's own; the text
// stamp in force, so the previews and the summary show it.
bool SeedStamps(SettingsContext *context, std::string &why) {
  struct Stamp {
    uint64_t kind;  // 1 text, 2 image, 3 overlay
    uint16_t nameItem;
    const char16_t *name;
  };
  constexpr Stamp kStamps[] = {{1, item::wdmWmCharName, u"CONFIDENTIAL"},
                               {2, item::wdmWmImageName, u"Logo"},
                               {3, item::wdmWmImageName, u"Letterhead"}};
  const int first = CfgGetStampCount(context);
  for (int n = 0; n < 3; ++n) {
    CfgSetItemValue(context, item::kdmWmKind, kStamps[n].kind);
    SetText(context, kStamps[n].nameItem, kStamps[n].name);
    if (kStamps[n].kind == 1) {  // turned, half dense, in a family this machine has
      SetText(context, item::wdmWmChar, u"CONFIDENTIAL");
      SetText(context, item::wdmWmFontName, u"DejaVu Sans");
      CfgSetItemValue(context, item::wdmWmAngle, 45);
      CfgSetItemValue(context, item::wdmWmDensity, 50);
      CfgSetItemValue(context, item::wdmWmFontPoint, 48);
    }
    if (!CfgSaveStamp(context, first + n)) return why = "a stamp could not be saved", false;
  }
  CfgLoadStamp(context, first);
  CfgSetItemValue(context, item::kdmWmID, static_cast<uint64_t>(first));
  CfgSetItemValue(context, item::kdmFuncSelectWaterMark, 1);
  return true;
}

// Three named sizes in the first slots, stored as the printer's user sizes
// (kept per language, as stamps are).
bool SeedFreeSizes(SettingsContext *context, std::string &why) {
  struct Size {
    const char16_t *name;
    uint64_t width, length;  // 1200-dpi dots
  };
  constexpr Size kSizes[] = {{u"Postcard", 4724, 6992}, {u"Banner", 9921, 23622}, {u"Label", 3780, 2362}};
  UisInitFreeSizeSlots(context);
  for (int n = 0; n < 3; ++n) {
    SetText(context, item::wdmFreeSizeName, kSizes[n].name);
    CfgSetItemValue(context, item::wdmFreeSizeWidth, kSizes[n].width);
    CfgSetItemValue(context, item::wdmFreeSizeLength, kSizes[n].length);
    CfgItemsToFreeSizeSlot(context, n);
  }
  if (!UisStoreFreeSizeSlots(context)) return why = "the custom sizes could not be stored", false;
  CfgClearPendingUpdates(context, kFreeSizeTableLoaded);
  CfgLoadFreeSizeTable(context);
  return true;
}

// DejaVu Sans, which fontconfig installs beside the build's tools, printed
// with the model's second device font.
bool SeedFontTable(SettingsContext *context, std::string &why) {
  auto *table = static_cast<FontPairRecord *>(CfgAlloc(sizeof(FontPairRecord)));
  if (table == nullptr) return why = "no memory for the font table", false;
  std::memset(table, 0, sizeof(FontPairRecord));
  std::memcpy(table->trueTypeName, u"DejaVu Sans", sizeof u"DejaVu Sans");
  std::memcpy(table->deviceName, u"CG Times", sizeof u"CG Times");
  if (!UisReplaceFontTable(context, 1, table)) return why = "the font table could not be replaced", false;
  return true;
}

// Chapters at pages 3, 7 and 12 behind a front and a back cover.
bool SeedChapters(SettingsContext *context, std::string &why) {
  CfgSetItemValue(context, item::kdmFuncSelectCover, 1);
  CfgSetItemValue(context, item::kdmFuncSelectBack, 1);
  // No set-up stores the printer's chapter limits ("ChapterMax" and
  // "ChapterTrayMax" of the per-printer ini): without them the list takes
  // no entry, so the context gets the limits of the chapter dialog's tests.
  CfgEnsureChapterData(context);
  if (CfgGetItemValue(context, item::wdmChapterMax) == 0) CfgSetItemValue(context, item::wdmChapterMax, 8);
  if (CfgGetItemValue(context, item::wdmChapterTrayMax) == 0) CfgSetItemValue(context, item::wdmChapterTrayMax, 8);
  if (RulGetChapterList(context) == nullptr) return why = "no chapter list", false;
  constexpr uint32_t kPages[] = {3, 7, 12, 0};
  ChapterMergeRefusal reason = ChapterMergeRefusal::None;
  if (RulMergeChapterList(context, nullptr, kPages, nullptr, &reason) != 0)
    return why = "the chapters were refused (" + std::to_string(static_cast<int>(reason)) + ")", false;
  CfgSetItemValue(context, item::kdmFuncSelectChapter, 1);
  return true;
}

}  // namespace

bool SeedPrinterLists(HANDLE printer, SettingsContext *context, std::string &why) {
  if (context == nullptr || context->work == nullptr) return why = "no settings context", false;
  UisRefreshUserLists(printer, context);
  return SeedPresets(context, why) && SeedQualitySets(context, why);
}

bool SeedContextSettings(SettingsContext *context, std::string &why) {
  if (context == nullptr || context->work == nullptr) return why = "no settings context", false;
  // The first seeded preset in force (after the driver's own), so the
  // pages' preset choices and names show it.
  const int preset = CfgGetPresetCount(context) - kSeededSets;
  if (preset >= 0) {  // as choosing it on a page does
    UisLoadPresetSlot(context, preset);
    UisLoadPresetSlotTexts(context, preset);
    CfgSetItemOption(context, item::kdmPresetNo, kPresetOptionFirst + static_cast<uint32_t>(preset));
  }
  // The first seeded quality set's name, which the user quality dialogs show.
  const int quality = CfgGetQualityCount(context) - kSeededSets;
  if (quality >= 0) {
    char16_t key[kListKeyChars];
    UisFormatQualityListKey(key, quality, 0);
    CfgLoadQualityName(context, key);
  }
  if (!SeedStamps(context, why) || !SeedFreeSizes(context, why) || !SeedFontTable(context, why) ||
      !SeedChapters(context, why))
    return false;
  // The administrator's locks that leave the other pages' controls free.
  CfgSetItemValue(context, item::kdmLock000InfoBitResolution, 1);
  CfgSetItemValue(context, item::kdmLock001InfoBitColor, 1);
  return true;
}

}  // namespace melv::pages
