// Values and option ids: the mapping through an item's active option list,
// and the option substitution mechanism (kept, though the model gives the
// substitution table no rows).
#include "core/description/paper_lists.hpp"
#include "core/items.hpp"
#include "core/pending.hpp"

namespace {

// The only row has option 0, which ends the table at once. Substitute therefore returns every
// option unchanged, and CfgOptionToValue finds no replacement to undo.
constexpr OptionSubstitutionRow kOptionSubstitutions[] = {{0, 0, 0}};

// The list in force: the landscape list of items 92 and 94 while
// dmOrientation is 2, of items 120 and 121 while the effective orientation
// is landscape; the first list otherwise.
const OptionListEntry *ActiveList(SettingsContext *context, const ItemDescriptor *descriptor) {
  // A null list means the item has no option list, and every caller then passes the value or
  // option through as it is.
  const OptionListEntry *list = descriptor->side.options;
  if (!list) return nullptr;
  bool landscape = false;
  switch (descriptor->id) {
    case 92:
    case 94: landscape = CfgGetItemValue(context, 7) == 2; break;
    case 120:
    case 121: landscape = RulIsEffectiveLandscape(context) != 0; break;
    default: break;
  }
  // Skips the first list and its terminating 0 entry. The second list must therefore follow it
  // directly in the same array.
  if (landscape) {
    while (list->option != 0) ++list;
    ++list;
  }
  return list;
}

// Only the first row that matches option and has a nonzero enabling item decides. A set enabling
// item gives the replacement, and a clear one gives the original option.
uint32_t Substitute(SettingsContext *context, uint16_t id, uint32_t option) {
  const OptionSubstitutionRow *row = CfgGetOptionSubstitutionTable();
  if (row->option == 0 || !CfgIsSubstitutableItem(id)) return option;
  for (; row->option != 0; ++row) {
    if (row->option != option || row->enablingItem == 0) continue;
    // For these tray items, a nonzero item 10419 hands the decision to item 10417 instead of the
    // row's own enabling item.
    bool trayItem = id == 13 || id == 918 || id == 342 || id == 346;
    if (trayItem && CfgGetItemValue(context, 10419) != 0) {
      return CfgGetItemValue(context, 10417) != 0 ? row->replacement : option;
    }
    return CfgGetItemValue(context, static_cast<uint16_t>(row->enablingItem)) != 0 ? row->replacement : option;
  }
  return option;
}

}  // namespace

const OptionSubstitutionRow *CfgGetOptionSubstitutionTable() { return kOptionSubstitutions; }

int CfgIsSubstitutableItem(uint16_t id) {
  static constexpr uint16_t kItems[] = {13,   123,  125,  127,  342,  346,  408,  918,  923,  997,   998,   999,
                                        1003, 1005, 1006, 1007, 1008, 1009, 1120, 1124, 1128, 1132,  1136,  1140,
                                        1144, 1148, 1152, 1156, 10276, 10277, 10278, 10279, 10280, 10288};
  for (uint16_t item : kItems) {
    if (item == id) return 1;
  }
  return 0;
}

// Maps a stored value to the option of the first matching entry in the active list, then applies
// substitution. Entries marked kOptionNeverOffered are skipped. A value with no entry, or a
// missing descriptor or list, comes back as itself: value 3 with no entry returns 3.
uint32_t CfgValueToOption(SettingsContext *context, const ItemDescriptor *descriptor, uint32_t value) {
  if (!descriptor) return value;
  const OptionListEntry *entry = ActiveList(context, descriptor);
  if (!entry) return value;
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
    if (entry->value == value && entry->option != kOptionNeverOffered) return 1;
  }
  return 0;
}

// Reverses CfgValueToOption. A replacement option is first turned back into its original option,
// then the active list gives that option's value. An option with no entry is returned as if it
// were a value.
uint32_t CfgOptionToValue(SettingsContext *context, const ItemDescriptor *descriptor, uint32_t option) {
  if (!descriptor) return option;
  const OptionListEntry *entry = ActiveList(context, descriptor);
  if (!entry) return option;
  const OptionSubstitutionRow *row = CfgGetOptionSubstitutionTable();
  if (CfgIsSubstitutableItem(descriptor->id)) {
    for (; row->option != 0; ++row) {
      if (row->replacement == option) {
        option = row->option;
        break;
      }
    }
  }
  for (; entry->option != 0; ++entry) {
    // Only the low 16 bits of option take part, so 0x10005 matches an entry whose option is 5.
    if (entry->option == static_cast<uint16_t>(option)) return entry->value;
  }
  return option;
}

// True when neither orientation nor substitution can change the mapping, so the first list alone
// decides it.
bool CfgHasFixedOptionMapping(const ItemDescriptor *descriptor) {
  if (!descriptor) return false;
  switch (descriptor->id) {
    case 92: case 94: case 120: case 121: return false;  // ActiveList's oriented lists
    default: break;
  }
  return CfgGetOptionSubstitutionTable()->option == 0 || !CfgIsSubstitutableItem(descriptor->id);
}

uint32_t CfgReadItemOption(SettingsContext *context, const ItemDescriptor *descriptor) {
  return CfgValueToOption(context, descriptor, static_cast<uint32_t>(CfgReadItemValue(context, descriptor)));
}

// found receives the lookup result even when it is null.
uint32_t CfgGetItemOption(SettingsContext *context, uint16_t id, ItemDescriptor **found) {
  ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  if (found) *found = descriptor;
  return CfgReadItemOption(context, descriptor);
}

// The option becomes its value before the write, and the result is whatever CfgWriteItemValue
// returns.
uint64_t CfgWriteItemOption(SettingsContext *context, ItemDescriptor *descriptor, uint32_t option) {
  return CfgWriteItemValue(context, descriptor, CfgOptionToValue(context, descriptor, option));
}

uint64_t CfgSetItemOption(SettingsContext *context, uint16_t id, uint32_t option) {
  return CfgWriteItemOption(context, CfgFindDescriptor(context, id), option);
}
