// Capability handlers over the user's lists in the per-printer ini:
// watermark kinds, stamps and their texts, preset names and the user's
// quality sets. Every entry is read by loading it into the session's
// settings between a history push and a pop that restores them.
#include "core/dialog_ids.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "melvexc/melvexc.h"
#include "numeric/capability_dispatch.hpp"
#include "numeric/services.hpp"

namespace {

namespace item = melv::item;

// Only the list of stamp IDs starts with this value: CollectStampIds pushes it first, and
// StampTexts puts a null entry in the same first place.
constexpr uint32_t kStampOfStatus = 256;   // the unnamed current watermark
constexpr uint32_t kUserQuality = 160;     // kdmUserPrintMacro of the user's own set
// A macro value of 32 or more names quality entry value minus 32 in UserMacroNames, so 35 loads
// entry 3; values below 32 get an empty name.
constexpr uint32_t kFirstQualityMacro = 32;
constexpr uint32_t kSlot64 = 64;
// Length of every UTF-16 text buffer here. ItemText refuses an item whose size is 64 or more
// instead of cutting it.
constexpr int kTextChars = 64;
// The counts come from an ini file: a damaged one must not make a walk of
// billions of entries.
constexpr int kMostEntries = 256;

// Clamps to 0..256, so -3 gives 0 and 1000 gives 256.
int Bounded(int count) { return count < 0 ? 0 : count > kMostEntries ? kMostEntries : count; }

// The three watermark handlers answer 0, with no list, when this is false.
bool WatermarkOffered(ApiCall &call) { return ApiAskCode(call, CapabilityCode::kWatermark) != 0; }

// An item's text as UTF-16 (text items are at most a long text).
bool ItemText(SettingsContext *context, uint16_t id, char16_t (&text)[kTextChars]) {
  // Starts empty so a refused item still leaves the caller an empty string.
  text[0] = 0;
  const ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  // Only the low 16 bits of sizeWord are taken as the item's size.
  if (!descriptor || (descriptor->sizeWord & 0xFFFF) >= kTextChars) return false;
  CfgReadItemText(context, descriptor, text);
  // Forces an end in the last slot whatever the read wrote.
  text[kTextChars - 1] = 0;
  return true;
}

// The list holds 256 and then each stamp's kdmWmID plus one, in stamp order, so a stamp with ID 0
// gives 1. It returns false on the first push that fails.
bool CollectStampIds(ApiCall &call, ValueList &list) {
  if (!list.push(kStampOfStatus)) return false;
  const int count = Bounded(CfgGetStampCount(call.context));
  for (int n = 0; n < count; ++n) {
    // One trial per iteration, so each stamp is read from the settings as they stood before the
    // loop, not on top of the previous stamp.
    HistoryTrial trial(call.context);
    CfgLoadStamp(call.context, n);
    if (!list.push(static_cast<uint32_t>(CfgGetItemValue(call.context, item::kdmWmID)) + 1)) return false;
  }
  return true;
}

// The list starts with 160. When kdmUserPrintMacro is not available, it stays at that one value
// and still succeeds.
bool CollectUserMacros(ApiCall &call, ValueList &list) {
  if (!list.push(kUserQuality)) return false;
  if (!ApiIsItemAvailable(call.context, item::kdmUserPrintMacro)) return true;
  const int count = Bounded(CfgGetQualityCount(call.context));
  for (int n = 0; n < count; ++n) {
    HistoryTrial trial(call.context);
    CfgApplyQualityEntry(call.context, n);
    if (!list.push(static_cast<uint32_t>(CfgGetItemValue(call.context, item::kdmUserPrintMacro)))) return false;
  }
  return true;
}

}  // namespace

namespace capability {

// Kinds 1 and 2 are always listed once watermarks are offered. 3 is listed only when the overlay
// button on the edit page is usable. 128 needs both the pattern-watermark interface version and
// the driver ini flag. `ok` keeps the first failed push, which turns the answer into -1.
int32_t WatermarkKinds(ApiCall &call) {
  if (!WatermarkOffered(call)) return 0;
  ValueList list;
  bool ok = list.push(1) && list.push(2);
  if (ApiIsControlUsable(call.context, PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_BUTTON_OVERLAY, kOfferedNotExcluded)) ok = ok && list.push(3);
  if (ApiGetEffectiveVersion() >= MELVDRV_VERSION_PATTERN_WATERMARK && ApiHasApiFlag(call.context, kApiFlagWatermark128))
    ok = ok && list.push(128);
  return ok ? ApiAnswerValues(call, list) : -1;
}

int32_t StampIds(ApiCall &call) {
  if (!WatermarkOffered(call)) return 0;
  ValueList list;
  return CollectStampIds(call, list) ? ApiAnswerValues(call, list) : -1;
}

// The leading null entry and the one-per-stamp loop follow StampIds' order and count, so names and
// IDs match index by index.
int32_t StampTexts(ApiCall &call) {
  if (!WatermarkOffered(call)) return 0;
  NameList list(kSlot64);
  if (!list.add(nullptr)) return -1;
  const int count = Bounded(CfgGetStampCount(call.context));
  for (int n = 0; n < count; ++n) {
    HistoryTrial trial(call.context);
    CfgLoadStamp(call.context, n);
    char16_t text[kTextChars] = {};
    // Kinds 1 and 128 take the character name and kinds 2 and 3 the image name. Any other kind
    // adds an empty text, so positions stay aligned.
    switch (CfgGetItemValue(call.context, item::kdmWmKind)) {
      case 1:
      case 128:
        ItemText(call.context, item::wdmWmCharName, text);
        break;
      case 2:
      case 3:
        ItemText(call.context, item::wdmWmImageName, text);
        break;
      default:
        break;
    }
    if (!list.add(text)) return -1;
  }
  return ApiAnswerNames(call, list);
}

// A missing ini path or section, or a missing key, yields an empty name that is still added, so
// the list always has one entry per preset count.
int32_t PresetNames(ApiCall &call) {
  const int count = Bounded(CfgGetPresetCount(call.context));
  const char16_t *ini = CfgGetPrinterIniPath(call.context);
  const char16_t *section = CfgGetPrinterSection(call.context);
  NameList list(kSlot64);
  for (int n = 0; n < count; ++n) {
    char16_t key[kListKeyChars];
    char16_t name[kTextChars * 2] = {};
    CfgFormatPresetKey(key, n, 1);
    if (ini && section) CfgIniReadString(section, key, u"", name, kTextChars * 2, ini);
    if (!list.add(name)) return -1;
  }
  return ApiAnswerNames(call, list);
}

// Same list as the one UserMacroNames names, in the same order.
int32_t UserMacros(ApiCall &call) {
  ValueList list;
  return CollectUserMacros(call, list) ? ApiAnswerValues(call, list) : -1;
}

int32_t UserMacroNames(ApiCall &call) {
  ValueList macros;
  if (!CollectUserMacros(call, macros)) return -1;
  NameList list(kSlot64);
  for (uint32_t i = 0; i < macros.size(); ++i) {
    char16_t name[kTextChars] = {};
    // The leading 160 also passes this test and loads entry 160 minus 32.
    if (macros[i] >= kFirstQualityMacro) {
      HistoryTrial trial(call.context);
      CfgApplyQualityEntry(call.context, static_cast<int>(macros[i] - kFirstQualityMacro));
      ItemText(call.context, item::wdmUserSetName, name);
    }
    if (!list.add(name)) return -1;
  }
  return ApiAnswerNames(call, list);
}

}  // namespace capability
