// Values and option ids: the mapping through an item's active option list,
// and the option substitution mechanism (kept, though the model gives the
// substitution table no rows).
#include "core/build_variant.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/settings_context.hpp"

namespace item = melv::item;

namespace {

// Only the terminating row exists, so Substitute returns at once, the reverse search in
// CfgOptionToValue finds nothing, and CfgHasFixedOptionMapping is true for any id other than 92,
// 94, 120 and 121.
constexpr OptionSubstitutionRow kOptionSubstitutions[] = {{0, 0, 0}};

// The items that carry a portrait and a landscape list.
bool IsOriented(uint16_t id) {
  return id == item::kdmNUPType || id == item::kdmDuplexType || id == item::kdmPunchType || id == item::kdmStapleType;
}

// The list in force: the landscape list of kdmNUPType and kdmDuplexType
// while dmOrientation is 2, of kdmPunchType and kdmStapleType while the
// effective orientation is landscape; the first list otherwise.
const OptionListEntry *ActiveList(SettingsContext *context, const ItemDescriptor *descriptor) {
  // For the oriented items the options hold two zero-terminated lists back to back, the first one
  // followed by the landscape one; other items use only the first.
  const OptionListEntry *list = descriptor->side.options;
  if (!list) return nullptr;
  bool landscape = false;
  switch (descriptor->id) {
    case item::kdmNUPType:
    case item::kdmDuplexType: landscape = CfgGetItemValue(context, item::dmOrientation) == 2; break;
    case item::kdmPunchType:
    // Punch and staple follow the hook's effective orientation, not the stored dmOrientation
    // value.
    case item::kdmStapleType: landscape = CfgGetHooks().isEffectiveLandscape(context) != 0; break;
    default: break;
  }
  // Skips the first list and its terminator: for entries {A, B, 0, C, 0} the result starts at C.
  if (landscape) {
    while (list->option != 0) ++list;
    ++list;
  }
  return list;
}

uint32_t Substitute(SettingsContext *context, uint16_t id, uint32_t option) {
  const OptionSubstitutionRow *row = CfgGetOptionSubstitutionTable();
  // When the table is empty, or the item is not in the tray list, the option passes through
  // unchanged.
  if (row->option == 0 || !CfgIsSubstitutableItem(id)) return option;
  for (; row->option != 0; ++row) {
    // Rows whose enablingItem is 0 never substitute.
    if (row->option != option || row->enablingItem == 0) continue;
    bool trayItem = id == item::dmDefaultSource || id == item::wdmFreeSizeTray || id == item::kdmPaperFreeSizeTray ||
                    id == item::kdmPrintFreeSizeTray;
    // For these four tray items, while kdmLock000InfoBitTray is nonzero,
    // kdmLockInfoLockSmallPaperTray decides instead of the row's enabling item.
    if (trayItem && CfgGetItemValue(context, item::kdmLock000InfoBitTray) != 0) {
      return CfgGetItemValue(context, item::kdmLockInfoLockSmallPaperTray) != 0 ? row->replacement : option;
    }
    // Only the first row whose option matches decides: its replacement is returned when its
    // enabling item reads nonzero, and the option itself otherwise.
    return CfgGetItemValue(context, static_cast<uint16_t>(row->enablingItem)) != 0 ? row->replacement : option;
  }
  return option;
}

}  // namespace

const OptionSubstitutionRow *CfgGetOptionSubstitutionTable() { return kOptionSubstitutions; }

int CfgIsSubstitutableItem(uint16_t id) {
  static constexpr uint16_t kItems[] = {
      item::dmDefaultSource,
      item::kdmMPInputTray,
      item::kdmCoverInputTray,
      item::kdmBackCoverInputTray,
      item::kdmPaperFreeSizeTray,
      item::kdmPrintFreeSizeTray,
      item::kdmReverseCoverInputTray,
      item::wdmFreeSizeTray,
      item::wdmSrcFreeSizeTray,
      item::wdmChapterUseTray1,
      item::wdmChapterUseTray2,
      item::wdmChapterUseTray3,
      item::wdmChapterTray,
      item::wdmChapterUseTray4,
      item::wdmChapterUseTray5,
      item::wdmChapterUseTray6,
      item::wdmChapterUseTray7,
      item::wdmChapterUseTray8,
      item::wdmFreeSize1Tray,
      item::wdmFreeSize2Tray,
      item::wdmFreeSize3Tray,
      item::wdmFreeSize4Tray,
      item::wdmFreeSize5Tray,
      item::wdmFreeSize6Tray,
      item::wdmFreeSize7Tray,
      item::wdmFreeSize8Tray,
      item::wdmFreeSize9Tray,
      item::wdmFreeSize10Tray,
      item::kdmCoverDefTray,
      item::kdmMPDefTray,
      item::kdmChapterDefTray1,
      item::kdmChapterDefTray2,
      item::kdmChapterDefTray3,
      item::kdmReverseCoverDefTray};
  // Linear scan of the fixed tray list: 1 for a listed id, 0 for any other.
  for (uint16_t tray : kItems) {
    if (tray == id) return 1;
  }
  return 0;
}

uint32_t CfgValueToOption(SettingsContext *context, const ItemDescriptor *descriptor, uint32_t value) {
  if (!descriptor) return value;
  const OptionListEntry *entry = ActiveList(context, descriptor);
  // With no option list the value itself is returned, so such items map values and options one to
  // one.
  if (!entry) return value;
  // The first entry holding the value wins, and entries marked kOptionNeverOffered are passed
  // over; a value with no offered entry is returned unchanged.
  for (; entry->option != 0; ++entry) {
    if (entry->value == value && entry->option != kOptionNeverOffered) {
      return Substitute(context, descriptor->id, entry->option);
    }
  }
  return value;
}

int CfgIsValueOffered(SettingsContext *context, const ItemDescriptor *descriptor, uint32_t value) {
  if (!descriptor) return 0;
  const OptionListEntry *entry = ActiveList(context, descriptor);
  if (!entry) return 0;
  for (; entry->option != 0; ++entry) {
    // This uses the same list and the same kOptionNeverOffered rule as CfgValueToOption, so a
    // value is offered exactly when that function maps it through the list.
    if (entry->value == value && entry->option != kOptionNeverOffered) return 1;
  }
  return 0;
}

uint32_t CfgOptionToValue(SettingsContext *context, const ItemDescriptor *descriptor, uint32_t option) {
  if (!descriptor) return option;
  const OptionListEntry *entry = ActiveList(context, descriptor);
  if (!entry) return option;
  const OptionSubstitutionRow *row = CfgGetOptionSubstitutionTable();
  // This undoes Substitute: an option that is some row's replacement turns back into that row's
  // option before the list is searched. Only the first row with that replacement is used.
  if (CfgIsSubstitutableItem(descriptor->id)) {
    for (; row->option != 0; ++row) {
      if (row->replacement == option) {
        option = row->option;
        break;
      }
    }
  }
  for (; entry->option != 0; ++entry) {
    // Only the low 16 bits of option are compared.
    if (entry->option == static_cast<uint16_t>(option)) return entry->value;
  }
  // An option of the other side (a node's default, say, read while the
  // page is turned) names its value as well: the two sides' option ids
  // differ, and stored raw the option would be cut to the item's width.
  if (IsOriented(descriptor->id)) {
    // Both lists are searched, the first and then the landscape one; the outer ++side steps over
    // the first list's terminator.
    const OptionListEntry *side = descriptor->side.options;
    for (int list = 0; list < 2; ++list, ++side)
      for (; side->option != 0; ++side)
        if (side->option == static_cast<uint16_t>(option)) return side->value;
  }
  // An option found in neither list is passed on as given.
  return option;
}

bool CfgHasFixedOptionMapping(const ItemDescriptor *descriptor) {
  if (!descriptor) return false;
  switch (descriptor->id) {
    case 92: case 94: case 120: case 121: return false;  // ActiveList's oriented lists
    default: break;
  }
  // True when no substitution can apply to the item, so its value-to-option mapping depends only
  // on its list.
  return CfgGetOptionSubstitutionTable()->option == 0 || !CfgIsSubstitutableItem(descriptor->id);
}

uint32_t CfgReadItemOption(SettingsContext *context, const ItemDescriptor *descriptor) {
  return CfgValueToOption(context, descriptor, static_cast<uint32_t>(CfgReadItemValue(context, descriptor)));
}

uint32_t CfgGetItemOption(SettingsContext *context, uint16_t id, ItemDescriptor **found) {
  ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  // found receives the descriptor even when it is null; an unknown id then reads as option 0,
  // since the value read is 0 and a null descriptor maps it unchanged.
  if (found) *found = descriptor;
  return CfgReadItemOption(context, descriptor);
}

uint64_t CfgWriteItemOption(SettingsContext *context, ItemDescriptor *descriptor, uint32_t option) {
  // The UI's page refresh repaints the preset icon lists after such a write.
  if (context && context->work && descriptor && CfgGetBuildVariant() == CoreVariant::Ui)
    context->work->pages.itemWrittenFlag = 1;
  // The option is turned into its stored value first, and the result is CfgWriteItemValue's.
  return CfgWriteItemValue(context, descriptor, CfgOptionToValue(context, descriptor, option));
}

uint64_t CfgSetItemOption(SettingsContext *context, uint16_t id, uint32_t option) {
  // An unknown id gives a null descriptor: the UI flag is not set, and CfgWriteItemValue returns 0
  // without storing anything.
  return CfgWriteItemOption(context, CfgFindDescriptor(context, id), option);
}
