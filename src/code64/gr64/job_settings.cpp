// The job's settings at document start: the stored printer settings, the
// bidi ini's parked settings, the job's device mode and the page
// overrides, with the job strings the escapes set kept across it all.
#include "gr64/job_settings.hpp"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/description/rule_evaluation.hpp"
#include "core/devmode_merge.hpp"
#include "core/graphics_build.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/settings_context.hpp"

namespace {

namespace item = melv::item;

constexpr uint32_t kRebuildPendingUpdates = 0x20000;

// A job string and the most characters it may have to be kept. The order
// is the order they are written back.
struct JobString {
  uint16_t id;
  size_t maxChars;
};
constexpr JobString kJobStrings[] = {
    {item::kdmUserID, 8},        {item::kdmUserCode, 8},      {item::kdmOwnerName, 16},
    {item::kdmDocumentName, 16}, {item::kdmJOBPassword, 8},   {item::kdmStoredPassword, 8},
    {item::kdmTelNo, 64},
};
constexpr size_t kJobStringCount = std::size(kJobStrings);
// The longest limit in kJobStrings (64 characters for kdmTelNo) plus a terminator.
constexpr size_t kLongestJobString = 65;

struct SavedStrings {
  char text[kJobStringCount][kLongestJobString];
  uint64_t telLine;
  ~SavedStrings() { explicit_bzero(text, sizeof text); }  // passwords among them
};

// A string is kept only when a terminator lies within min(item size, 65) bytes and the length fits
// maxChars. For example, an 8-character user ID in a 9-byte item gives length 8, which is at most
// 8 and below 9, so it is kept. Nine characters with no terminator in those 9 bytes give length 9,
// equal to the size, so nothing is kept. A copied string stays terminated because the row is
// zero-filled and the length is at most 64.
void Save(SettingsContext *context, SavedStrings *saved) {
  for (size_t n = 0; n < kJobStringCount; ++n) {
    const ItemDescriptor *descriptor = CfgFindDescriptor(context, kJobStrings[n].id);
    const uint8_t *at = CfgGetItemAddress(context, descriptor);
    if (at == nullptr) continue;
    const size_t size = std::min<size_t>(SizeOfWord(descriptor->sizeWord), kLongestJobString);
    const size_t length = strnlen(reinterpret_cast<const char *>(at), size);
    if (length <= kJobStrings[n].maxChars && length < size) std::memcpy(saved->text[n], at, length);
  }
  // The telephone line is a number, not a string: it is kept whatever its value and always written
  // back.
  saved->telLine = CfgGetItemValue(context, item::kdmTelLine);
}

void PutBack(SettingsContext *context, const SavedStrings &saved) {
  for (size_t n = 0; n < kJobStringCount; ++n) {
    if (saved.text[n][0] == 0) continue;
    ItemDescriptor *descriptor = CfgFindDescriptor(context, kJobStrings[n].id);
    // An item larger than a saved row's 65 bytes is left as the rebuild made it.
    if (descriptor == nullptr || SizeOfWord(descriptor->sizeWord) > kLongestJobString) continue;
    CfgWriteItemValue(context, descriptor, reinterpret_cast<uintptr_t>(saved.text[n]));
  }
  CfgSetItemValue(context, item::kdmTelLine, saved.telLine);
}

}  // namespace

// Save runs before anything is read, so it captures the strings the escapes set. PutBack runs
// after the stored items, the bidi ini, the device mode and the page overrides, so those kept
// strings win over all of them. Job control runs after PutBack, so its fields are written last.
// The result is 1 on every path, including a null context.
int GrRebuildJobSettings(SettingsContext *context, const uint8_t *devmode, MergeFlags mergeFlags, HANDLE printer,
                         DWORD jobId) {
  if (context == nullptr) return 1;
  // Zero-filled, so a row Save does not copy stays empty and PutBack skips it.
  SavedStrings saved{};
  Save(context, &saved);
  // Only a context that has a work area gets the pending-updates value.
  if (context->work != nullptr) context->work->items.pendingUpdates = kRebuildPendingUpdates;
  PerReadItemsFromPrinterData(printer, context, StorageArea::All, ReadPassMode::Ordinary);
  PerReadItemsFromPrinterData(printer, context, StorageArea::Extended, ReadPassMode::FieldNames);
  if (PerGetBidiFlagFromIni(context) != 0) PerLoadSettingsFromBidiIni(context);
  CfgMergeIncomingDevmode(context, devmode, mergeFlags);
  GrApplyPageOverrides(context);
  GrApplyBidiSetting(context);
  PutBack(context, saved);
  GrRunJobControl(context, printer, jobId);
  CfgSetItemValue(context, item::kdmFunc2SelectPreviewFlag, 1);
  return 1;
}

JobSettings GrReadJobSettings(SettingsContext *context) {
  return JobSettings{static_cast<uint32_t>(CfgGetItemValue(context, item::kdmAPIUseFlag)),
                     RulComputeJudgeHook(context, item::wdmJudgeHookCore0)};
}
