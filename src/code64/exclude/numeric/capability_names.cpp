// Capability handlers that answer names in narrow slots: the names of the
// allowed values (taken from the description's list of the item by
// position, the UI's "unknown" text for a value it does not list), paper
// names and the option names of enabled values.
#include "core/description/capability_lists.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/string_resources.hpp"
#include "core/work/color_matching_state.hpp"
#include "melvexc/melvexc.h"
#include "numeric/capability_dispatch.hpp"
#include "numeric/services.hpp"

namespace {

namespace item = melv::item;

constexpr uint32_t kUnknownNameString = 204;  // the UI library's name of a value the description lacks
// Widths in char16_t of one name slot. A list of n names uses a block of n times the slot.
constexpr uint32_t kSlot24 = 24, kSlot64 = 64, kSlot260 = 260;

using IdList = int (*)(SettingsContext *, uint16_t *, uint32_t, uint16_t);
using NameSource = int (*)(SettingsContext *, char16_t *, uint32_t, uint32_t, uint16_t);

// Adapts ApiListOfferedValues to the IdList shape, always passing 0 as its last argument.
int OfferedIds(SettingsContext *context, uint16_t *out, uint32_t capacity, uint16_t id) {
  return ApiListOfferedValues(context, out, capacity, id, 0);
}
// Adapts ApiListOfferedNames to the NameSource shape in the same way.
int OfferedNames(SettingsContext *context, char16_t *out, uint32_t capacity, uint32_t slot, uint16_t id) {
  return ApiListOfferedNames(context, out, capacity, slot, id, 0);
}

// A block of the layer's memory for the scope.
template <typename T>
class Scratch {
 public:
  // Allocates one element more than asked, so a count of zero still requests memory. The block may
  // be null, and every caller checks get() before use.
  explicit Scratch(size_t count) : block_(static_cast<T *>(CfgAlloc(count * sizeof(T) + sizeof(T)))) {}
  ~Scratch() { CfgFree(block_); }
  // Copying is removed so that each block is freed exactly once, by the one owner.
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  T *get() const { return block_; }

 private:
  T *block_;
};

// Each value named by the description's name at the position of its value
// in the description's list; -1 when the lists cannot be read or differ in
// length, or a name does not convert.
int32_t NamesOfValues(ApiCall &call, const ValueList &values, uint32_t slot, uint16_t id, IdList ids,
                      NameSource names) {
  // Both lists are counted first and must agree, because names are matched to ids by position. The
  // fill calls must then return exactly that count.
  const int n = ids(call.context, nullptr, 0, id);
  if (n < 0 || names(call.context, nullptr, 0, slot, id) != n) return -1;
  const auto count = static_cast<uint32_t>(n);
  Scratch<uint16_t> known(count);
  Scratch<char16_t> texts(static_cast<size_t>(count) * slot);
  Scratch<char16_t> unknown(slot);
  if (!known.get() || !texts.get() || !unknown.get()) return -1;
  if (ids(call.context, known.get(), count, id) != n || names(call.context, texts.get(), count, slot, id) != n)
    return -1;
  CfgLoadString(call.context, kUnknownNameString, unknown.get(), static_cast<int>(slot), 0);
  NameList list(slot);
  // For each value, the first equal id picks the name at the same index, and a value with no match
  // gets the unknown text. For example, ids {3, 7} and values {7, 9} give the second name, then
  // the unknown text.
  for (uint32_t v = 0; v < values.size(); ++v) {
    const char16_t *name = unknown.get();
    for (uint32_t i = 0; i < count; ++i)
      if (known.get()[i] == values[v]) {
        name = texts.get() + static_cast<size_t>(i) * slot;
        break;
      }
    if (!list.add(name)) return -1;
  }
  return ApiAnswerNames(call, list);
}

int32_t NamesOfAllowed(ApiCall &call, uint16_t id, uint32_t slot, IdList ids, NameSource names) {
  ValueList values;
  if (ApiCollectAllowed(call.context, id, values) < 0) return -1;
  return NamesOfValues(call, values, slot, id, ids, names);
}

// The names of a name-list function, converted slot by slot.
int32_t Names(ApiCall &call, uint32_t slot, uint16_t id, NameSource names) {
  // With no caller buffer the answer is the name count alone.
  const int n = names(call.context, nullptr, 0, slot, id);
  if (n < 0 || !call.data) return n;
  Scratch<char16_t> texts(static_cast<size_t>(n) * slot);
  if (!texts.get()) return -1;
  const int filled = names(call.context, texts.get(), static_cast<uint32_t>(n), slot, id);
  if (filled < 0) return -1;
  NameList list(slot);
  for (int i = 0; i < n && i < filled; ++i)
    if (!list.add(texts.get() + static_cast<size_t>(i) * slot)) return -1;
  return ApiAnswerNames(call, list);
}

}  // namespace

// Maps each enabled value to an option through the item's descriptor, or keeps the raw value when
// there is none. Mode 0 looks up the option's display string, and any other mode uses the option
// itself as the string id. A string id of 0, or a load that returns nothing, adds a null entry.
// Returns the number of values, not of names.
int32_t ApiListValueNames(ApiCall &call, uint16_t id, int mode, NameList &list) {
  ValueList values;
  if (ApiCollectEnabled(call.context, id, values) < 0) return -1;
  ItemDescriptor *descriptor = CfgFindDescriptor(call.context, id);
  Scratch<char16_t> text(list.width());
  if (!text.get()) return -1;
  for (uint32_t v = 0; v < values.size(); ++v) {
    const uint32_t option = descriptor ? CfgValueToOption(call.context, descriptor, values[v]) : values[v];
    const uint32_t string = mode == 0 ? ApiFindDisplayNameString(static_cast<uint16_t>(option)) : option;
    // The same text buffer, list.width() units wide, is loaded again for every value.
    const bool named = string && CfgLoadString(call.context, string, text.get(), static_cast<int>(list.width()), 0) > 0;
    if (!list.add(named ? text.get() : nullptr)) return -1;
  }
  return static_cast<int32_t>(values.size());
}

namespace capability {

int32_t BinNames(ApiCall &call) {
  // Bin names use 24-unit slots, matched against the rule layer's bin id list.
  return NamesOfAllowed(call, item::dmDefaultSource, kSlot24, RulListBinIds, RulListBinNames);
}

int32_t MediaTypeNames(ApiCall &call) {
  return NamesOfAllowed(call, item::kdmMediaType, kSlot64, OfferedIds, OfferedNames);
}

int32_t MediaTypeLongNames(ApiCall &call) {
  return NamesOfAllowed(call, item::kdmMediaType, kSlot260, OfferedIds, OfferedNames);
}

int32_t OutputPaperNames(ApiCall &call) {
  return NamesOfAllowed(call, item::kdmOutPaperSize, kSlot64, RulListPaperIds, RulListPaperNames);
}

int32_t OutputTrayNames(ApiCall &call) {
  ValueList values;
  // Uses the trimmed tray list, so the names line up with the values OutputTrays answers. The
  // leading 0 gets the unknown text unless the offered list holds 0.
  if (ApiCollectOutputTrays(call.context, values) < 0) return -1;
  return NamesOfValues(call, values, kSlot64, item::kdmOutputTrayID, OfferedIds, OfferedNames);
}

int32_t PaperNames(ApiCall &call) { return Names(call, kSlot64, item::dmPaperSize, RulListPaperNames); }

int32_t MacroNames(ApiCall &call) {
  NameList list(kSlot64);
  if (ApiListValueNames(call, static_cast<uint16_t>(call.command->item), 0, list) < 0) return -1;
  return ApiAnswerNames(call, list);
}

int32_t IcmIntentNames(ApiCall &call) {
  const int32_t matching = ApiAskCode(call, CapabilityCode::kColorMatching);
  if (matching == 0 || matching == -1) return 0;
  NameList list(kSlot64);
  // A failed name read answers 0, matching the colour-matching gate above.
  if (ApiListValueNames(call, item::kdmICMIntent, 1, list) < 0) return 0;
  return ApiAnswerNames(call, list);
}

int32_t ColorMatchingModeNames(ApiCall &call) {
  NameList list(kSlot64);
  {
    AdjustModeOff off(call.context);
    // Mode names are read under AdjustModeOff, as ColorMatchingModes does. The profile names that
    // follow line up with the values 200 and up.
    if (ApiListValueNames(call, item::kdmColorMatchingMode, 1, list) < 0) return 0;
  }
  char16_t name[kCmmTextChars];
  const int profiles = ApiGetProfileCount(call.context);
  for (int p = 0; p < profiles; ++p) {
    // Clearing the first unit gives an empty name for any profile whose name is not written.
    name[0] = 0;
    ApiGetProfileName(call.context, p, name);
    if (!list.add(name)) return -1;
  }
  return ApiAnswerNames(call, list);
}

}  // namespace capability
