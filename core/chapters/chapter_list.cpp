// The chapter list of the work area and its stored form: one key per field
// and entry ("wdmChapterPage<n>", n = index + 1) in the printer section of
// the per-printer ini or of a settings file.
#include <cstdio>
#include <cstring>

#include "core/chapters.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_context.hpp"
#include "core/work/chapter_state.hpp"

namespace item = melv::item;

namespace {

// The page range's length in units, used both as the read limit and as the place of the forced
// terminator.
constexpr size_t kRangeChars = sizeof(ChapterEntry{}.pageRange) / sizeof(char16_t);

// The configured maximum, truncated to 16 bits.
uint16_t ChapterMax(SettingsContext *context) {
  return static_cast<uint16_t>(CfgGetItemValue(context, item::wdmChapterMax));
}

}  // namespace

// A list allocated for a smaller capacity is regrown so no caller reads
// past its end when the limits are loaded later.
ChapterEntry *RulGetChapterList(SettingsContext *context) {
  if (!context || !context->work) return nullptr;
  ChapterState &state = context->work->chapters;
  const uint16_t max = ChapterMax(context);
  // A list already holding at least max entries is returned as it is; the list only ever grows.
  if (state.list && state.capacity >= max) return state.list;
  // Room for max + 1 entries: the one past the capacity is the blank entry that RulLoadChapterList
  // clears. For max 20 that is 21 entries.
  auto *grown = static_cast<ChapterEntry *>(CfgAlloc((static_cast<size_t>(max) + 1) * sizeof(ChapterEntry)));
  // On failure the old list, which may be null, and its capacity stay in place.
  if (!grown) return state.list;
  std::memset(grown, 0, (static_cast<size_t>(max) + 1) * sizeof(ChapterEntry));
  // The old list held capacity + 1 entries, fewer than max + 1, so the copy fits and the rest
  // stays zero.
  if (state.list) std::memcpy(grown, state.list, (static_cast<size_t>(state.capacity) + 1) * sizeof(ChapterEntry));
  CfgFree(state.list);
  state.list = grown;
  state.capacity = max;
  return grown;
}

namespace {

const char16_t *FieldName(int field) {
  switch (field) {
    case kChapterPage: return u"wdmChapterPage";
    case kChapterTray: return u"wdmChapterTray";
    case kChapterKind: return u"wdmChapterKind";
    case kChapterRange: return u"wdmChapterPageRange";
    // kChapterPrint and any unknown field share this name.
    default: return u"wdmChapterPrint";
  }
}

// RulFormatChapterKey: the field's key with n = index + 1.
void FormatKey(char16_t *key, size_t size, int field, int n) {
  // Copies the name, then the decimal of n + 1, stopping at size - 1 units and always terminating;
  // kChapterTray with n = 2 gives "wdmChapterTray3".
  const char16_t *name = FieldName(field);
  size_t i = 0;
  for (; name[i] && i + 1 < size; ++i) key[i] = name[i];
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", n + 1);
  for (const char *d = digits; *d && i + 1 < size; ++d) key[i++] = static_cast<char16_t>(*d);
  key[i] = 0;
}

const char16_t *PathOr(SettingsContext *context, const char16_t *path) {
  // A null path means the per-printer ini.
  return path ? path : CfgGetPrinterIniPath(context);
}

const char16_t *Section(SettingsContext *context, uint32_t flags) {
  // Only reads make this choice; writes always go to the printer section.
  return flags & kChapterReadUserSection ? CfgGetUserSection(context) : CfgGetPrinterSectionName(context);
}

void ClearEntry(ChapterEntry &entry) { std::memset(&entry, 0, sizeof entry); }

}  // namespace

ChapterEntry *RulGetChapterEntry(SettingsContext *context, int n) {
  if (n < 0 || !context || !context->work) return nullptr;
  // Only indexes below wdmChapterNum are served.
  if (static_cast<uint64_t>(n) >= CfgGetItemValue(context, item::wdmChapterNum)) return nullptr;
  ChapterEntry *list = RulGetChapterList(context);
  // The index may equal the capacity, which reaches the blank entry past the last one.
  if (!list || n > context->work->chapters.capacity) return nullptr;
  return &list[n];
}

void RulFreeChapterList(SettingsContext *context) {
  if (!context || !context->work) return;
  CfgFree(context->work->chapters.list);
  // Resetting the state makes the next RulGetChapterList allocate afresh.
  context->work->chapters = ChapterState{};
}

uint32_t RulReadChapterValue(SettingsContext *context, int n, int field, const char16_t *path, uint32_t flags) {
  char16_t key[40];
  FormatKey(key, 40, field, n);
  return CfgIniReadInt(Section(context, flags), key, 0, PathOr(context, path));
}

void RulReadChapterText(SettingsContext *context, int n, int field, const char16_t *path, uint32_t flags,
                        char16_t *dst16) {
  char16_t key[40];
  FormatKey(key, 40, field, n);
  // A missing key gives an empty text; at most kRangeChars units are read.
  CfgIniReadString(Section(context, flags), key, u"", dst16, kRangeChars, PathOr(context, path));
}

void RulWriteChapterValue(SettingsContext *context, int n, int field, uint32_t value, const char16_t *path) {
  char16_t key[40];
  FormatKey(key, 40, field, n);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", value);
  char16_t text[16] = {};
  // text starts zeroed and at most ten digits come out, so it stays terminated.
  for (size_t i = 0; digits[i]; ++i) text[i] = static_cast<char16_t>(digits[i]);
  CfgIniWriteString(CfgGetPrinterSectionName(context), key, text, PathOr(context, path));
}

void RulWriteChapterText(SettingsContext *context, int n, int field, const char16_t *text, const char16_t *path) {
  char16_t key[40];
  FormatKey(key, 40, field, n);
  // A null text is stored as an empty value.
  CfgIniWriteString(CfgGetPrinterSectionName(context), key, text ? text : u"", PathOr(context, path));
}

// Entries past wdmChapterNum are cleared. A count beyond the capacity is
// read only as far as the capacity.
uint32_t RulLoadChapterList(SettingsContext *context, const char16_t *path, uint32_t flags) {
  const uint64_t count = CfgGetItemValue(context, item::wdmChapterNum);
  ChapterEntry *list = RulGetChapterList(context);
  if (list) {
    const uint16_t max = context->work->chapters.capacity;
    for (int i = 0; i < max; ++i) {
      ChapterEntry &entry = list[i];
      ClearEntry(entry);
      // Entries at or past the count stay cleared and no keys are read for them.
      if (static_cast<uint64_t>(i) >= count) continue;
      entry.page = static_cast<uint16_t>(RulReadChapterValue(context, i, kChapterPage, path, flags));
      entry.kind = static_cast<uint8_t>(RulReadChapterValue(context, i, kChapterKind, path, flags));
      entry.tray = static_cast<int16_t>(RulReadChapterValue(context, i, kChapterTray, path, flags));
      entry.print = static_cast<uint8_t>(RulReadChapterValue(context, i, kChapterPrint, path, flags));
      RulReadChapterText(context, i, kChapterRange, path, flags, entry.pageRange);
      // Terminates the range even when the read filled the buffer.
      entry.pageRange[kRangeChars - 1] = 0;
    }
    // Clears the blank entry past the capacity.
    ClearEntry(list[max]);
  }
  return static_cast<uint32_t>(CfgGetItemValue(context, item::wdmChapterNum));
}

uint32_t RulSaveChapterList(SettingsContext *context, const char16_t *path) {
  ChapterEntry *list = RulGetChapterList(context);
  if (!list) return 0;
  const uint16_t max = context->work->chapters.capacity;
  for (int i = 0; i < max; ++i) {
    const ChapterEntry &entry = list[i];
    RulWriteChapterValue(context, i, kChapterPage, entry.page, path);
    RulWriteChapterValue(context, i, kChapterKind, entry.kind, path);
    // The tray is sign-extended before writing, so -1 is stored as 4294967295.
    RulWriteChapterValue(context, i, kChapterTray, static_cast<uint32_t>(static_cast<int32_t>(entry.tray)), path);
    RulWriteChapterValue(context, i, kChapterPrint, entry.print, path);
    // One unit longer than pageRange, so the copy stays terminated even when pageRange is full.
    char16_t range[kRangeChars + 1] = {};
    std::memcpy(range, entry.pageRange, sizeof entry.pageRange);
    RulWriteChapterText(context, i, kChapterRange, range, path);
    // The first entry with page 0 ends the list: its keys are still written and its index becomes
    // wdmChapterNum. Pages 1, 5, 0 write three entries and set the count to 2; with no zero page
    // the count is left as it was.
    if (entry.page == 0) {
      CfgSetItemValue(context, item::wdmChapterNum, static_cast<uint64_t>(i));
      break;
    }
  }
  return 0;
}

uint32_t RulClearChapterList(SettingsContext *context) {
  // The entry past the capacity is left untouched.
  if (ChapterEntry *list = RulGetChapterList(context))
    for (int i = 0; i < context->work->chapters.capacity; ++i) ClearEntry(list[i]);
  // The count is reset even when no list could be had.
  CfgSetItemValue(context, item::wdmChapterNum, 0);
  return 0;
}

uint32_t RulCompareChapterLists(SettingsContext *context, const ChapterEntry *a, const ChapterEntry *b) {
  // A missing list counts as different (1); equal lists give 0.
  if (!a || !b) return 1;
  const uint64_t count = CfgGetItemValue(context, item::wdmChapterNum);
  // Only the first wdmChapterNum entries are compared, and their page ranges are not.
  for (uint64_t i = 0; i < count; ++i)
    if (a[i].page != b[i].page || a[i].kind != b[i].kind || a[i].tray != b[i].tray || a[i].print != b[i].print)
      return 1;
  return 0;
}
